#include "Version.h"

#include <gtest/gtest.h>

#include <string>

TEST(Version, IsTheProjectVersion) {
    EXPECT_EQ(std::string(ProgramVersion()), PROJECT_VERSION_TEXT);
    EXPECT_EQ(std::string(CHESSREPLAY_VERSION), PROJECT_VERSION_TEXT);
}
