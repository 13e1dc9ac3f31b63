/*
 * Checks the product name and country the shell globals start with.
 */
#include "orvexcode/shell/Globals.h"

#include <gtest/gtest.h>

TEST(Globals, InitialValues) {
  EXPECT_EQ(shell::ProductName(), "OrvexCode");
  EXPECT_EQ(shell::Country(), "Select");
}
