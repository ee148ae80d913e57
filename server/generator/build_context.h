#pragma once
#include "generator_files.h"
#include "model_catalogue.h"
#include "random.h"
#include "server_settings.h"
#include "variant_choices.h"

namespace town {

// What the town build reads and draws from. The server uses the process-wide
// instances; tests hand in their own catalogue and files.
struct BuildContext {
    ModelCatalogue& catalogue;
    const GeneratorFiles& files;
    const ServerSettings& settings;
    Random& random;
    VariantChoices variants{};
    // A preset had more objects than its area may hold (logged once).
    bool presetObjectsCut = false;

    // rand / 32767, as the probabilities compare it.
    float Chance() { return float(random.Next()) / 32767.0f; }
};

BuildContext GlobalBuildContext();

}  // namespace town
