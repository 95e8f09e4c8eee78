// Cases for the check of one case's limit (case_limit_check.sh), built with a limit of 5 s: three
// cases of 2 s each, which together run past one case's limit and each stay within it, and a case
// that runs on far past it.
#include <gtest/gtest.h>
#include <windows.h>

TEST(WithinTheirLimit, First) { Sleep(2000); }
TEST(WithinTheirLimit, Second) { Sleep(2000); }
TEST(WithinTheirLimit, Third) { Sleep(2000); }

TEST(PastItsLimit, Hangs) { Sleep(120000); }
TEST(PastItsLimit, NeverStarts) {}
