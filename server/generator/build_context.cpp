/*
 * Binds the process-wide instances by reference, so draws through any such context advance one
 * shared random sequence.
 */
#include "build_context.h"

namespace town {

BuildContext GlobalBuildContext() { return {Catalogue(), Files(), Settings(), TownRandom()}; }

}  // namespace town
