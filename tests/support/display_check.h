#pragma once
// GL tests need an X display. Without one they are skipped (ctest's
// SKIP_RETURN_CODE 77) with the reason, rather than failing inside freeglut.

namespace testing_support {

inline constexpr int kSkipReturnCode = 77;

// True when the display opens; otherwise prints why the tests are skipped.
bool DisplayAvailable();

}  // namespace testing_support
