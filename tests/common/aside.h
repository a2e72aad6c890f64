// The one way a test stands aside: where a rule that another test holds is broken, so that this one
// cannot hold its own, it is skipped, saying why and naming that test, from the build's table of
// them (CLASSES_HOLDERS in tests/CMakeLists.txt, each given as CLASSES_HOLDER_KEY, and checked by
// classes_holders_exist). Used in a test's body or SetUp, which it returns from, as GTEST_SKIP
// does.
#pragma once

#include <gtest/gtest.h>

// NOLINTNEXTLINE(cppcoreguidelines-macro-usage): GTEST_SKIP returns from its caller
#define CLASSES_STAND_ASIDE(holder, why) \
    GTEST_SKIP() << "This test stands aside: " << (why) << ". " << (holder) << " says so."
