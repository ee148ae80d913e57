#include "random.h"

namespace town {

Random& TownRandom() {
    static Random random;
    return random;
}

}  // namespace town
