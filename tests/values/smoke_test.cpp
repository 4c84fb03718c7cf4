/*
 * Checks that a 100-word stack request is raised to 10000 words.
 */
#include <gtest/gtest.h>
#include "values/value.h"
#include "values/stack.h"
TEST(Smoke, Builds) { zfet::stack_allocate(100); EXPECT_EQ(zfet::stack_words(), 10000u); }
