#include <gtest/gtest.h>

#include "platform/convert.h"

namespace {

TEST(StrToInt, AcceptsWhatAUserTypesAndRefusesTheRest) {
  const struct {
    const char *Text;
    int32_t Value;
  } Good[] = {{"0", 0},          {"42", 42},           {"-7", -7},
              {"+5", 5},         {"2147483647", INT32_MAX}, {"-2147483648", INT32_MIN},
              {"$FF", 255},      {"0x10", 16},         {"$FFFFFFFF", -1}};
  for (const auto &C : Good)
    EXPECT_EQ(kvx::StrToInt(C.Text), C.Value) << C.Text;
  for (const char *Bad : {"", " 1", "1 ", "abc", "12a", "2147483648", "-2147483649", "$", "0x",
                          "$1FFFFFFFF", "1.5", "-"})
    EXPECT_THROW(kvx::StrToInt(Bad), kvx::EConvertError) << Bad;
}

TEST(StrToInt, ErrorNamesTheText) {
  try {
    kvx::StrToInt("ten");
    FAIL();
  } catch (const kvx::EConvertError &E) {
    EXPECT_EQ(std::string(E.what()), "\"ten\" is an invalid integer");
  }
}

} // namespace
