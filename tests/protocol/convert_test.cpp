/*
 * Checks the text-to-number conversions. StrToInt takes an optional sign and either decimal digits
 * or hex after "$" or "0x", and the result must fit 32 bits. StrToFloat reads single precision,
 * and FloatToStr writes the shortest text that reads back the same. StrToByte narrows to 0..255.
 * Every bad input must raise EConvertError, whose message quotes the text.
 */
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
  // Hex is read as 32 bits, so "$FFFFFFFF" wraps to -1, while "$1FFFFFFFF" needs a 33rd bit and is
  // refused below.
  for (const auto &C : Good)
    EXPECT_EQ(kvx::StrToInt(C.Text), C.Value) << C.Text;
  // No blanks are trimmed, and a sign or a hex prefix with no digits after it is refused.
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

TEST(StrToFloat, ReadsSinglePrecisionAndWritesItBackShortest) {
  const struct {
    const char *Text;
    float Value;
    const char *Shown;
  } Good[] = {{"1", 1.0f, "1"},        {"0.5", 0.5f, "0.5"},     {"-2.25", -2.25f, "-2.25"},
              {"+3", 3.0f, "3"},       {"0.1", 0.1f, "0.1"},     {"1e3", 1000.0f, "1000"},
              {"1.5E-2", 0.015f, "0.015"}, {"0", 0.0f, "0"}};
  for (const auto &C : Good) {
    EXPECT_EQ(kvx::StrToFloat(C.Text), C.Value) << C.Text;
    EXPECT_EQ(kvx::FloatToStr(C.Value), C.Shown) << C.Text;
    // Reading the shown text must give back the same float, so the short form loses nothing.
    EXPECT_EQ(kvx::StrToFloat(kvx::FloatToStr(C.Value)), C.Value) << C.Text;
  }
  for (const char *Bad : {"", " 1", "1 ", "abc", "1,5", "0x10", "inf", "nan", "1e39", "--1", "+"})
    EXPECT_THROW(kvx::StrToFloat(Bad), kvx::EConvertError) << Bad;
}

TEST(StrToByte, RefusesWhatDoesNotFitInAByte) {
  EXPECT_EQ(kvx::StrToByte("0"), 0);
  EXPECT_EQ(kvx::StrToByte("255"), 255);
  EXPECT_EQ(kvx::StrToByte("$FF"), 255);
  for (const char *Bad : {"256", "-1", "300", "$100", "x"})
    EXPECT_THROW(kvx::StrToByte(Bad), kvx::EConvertError) << Bad;
  try {
    kvx::StrToByte("300");
    FAIL();
  } catch (const kvx::EConvertError &E) {
    EXPECT_EQ(std::string(E.what()), "\"300\" is not a number from 0 to 255");
  }
}

} // namespace
