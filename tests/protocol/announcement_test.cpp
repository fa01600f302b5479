/*
 * Table-driven checks of two announcement helpers in kvx. SplitAnnouncementFields cuts a
 * comma-separated announcement into fields and handles quotes. IsHostAddressOrName decides whether
 * a text may be used as a host. Each table row carries its own name, which the instantiation uses
 * so that a failure points at the case.
 */
#include <gtest/gtest.h>

#include "platform/announcement.h"

namespace {

using Fields = std::vector<std::string>;

struct SplitCase {
  const char *Name;
  std::string Text;
  Fields Want;
};

// Fields keep their surrounding blanks and may be empty. A field that opens with a quote runs to
// its closing quote, and a doubled quote inside it stands for one quote. Anything between the
// closing quote and the next comma is dropped. A quote in the middle of a plain field is an
// ordinary character. bytes_kept is built with an explicit length of 5 so that its NUL byte stays
// in the text.
const SplitCase SplitCases[] = {
    {"three_fields", "192.168.1.20,KVX-1,v2.1", {"192.168.1.20", "KVX-1", "v2.1"}},
    {"one_field", "10.0.0.9", {"10.0.0.9"}},
    {"more_than_three", "h,a,b,c,d", {"h", "a", "b", "c", "d"}},
    {"blanks_kept", " h , a ,b", {" h ", " a ", "b"}},
    {"empty_fields", ",,", {"", "", ""}},
    {"trailing_comma", "h,", {"h", ""}},
    {"quoted_comma", "\"h,1\",x", {"h,1", "x"}},
    {"doubled_quote", "\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"}},
    {"quoted_empty", "\"\",x", {"", "x"}},
    {"unclosed_quote_runs_to_the_end", "\"h,1", {"h,1"}},
    {"text_after_closing_quote_dropped", "\"h\"tail,x", {"h", "x"}},
    {"quote_inside_a_plain_field", "a\"b,c", {"a\"b", "c"}},
    {"bytes_kept", std::string("h,\xff\0x", 5), {"h", std::string("\xff\0x", 3)}},
};

class SplitAnnouncement : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitAnnouncement, GivesTheFieldsAsSent) {
  EXPECT_EQ(kvx::SplitAnnouncementFields(GetParam().Text), GetParam().Want);
}

INSTANTIATE_TEST_SUITE_P(Cases, SplitAnnouncement, ::testing::ValuesIn(SplitCases),
                         [](const auto &I) { return std::string(I.param.Name); });

struct HostCase {
  const char *Name;
  std::string Host;
  bool Accepted;
};

// IPv4 and IPv6 addresses and dotted host names pass. A label may start with a digit and may be up
// to 63 characters. A whole name of 63+1+63+1+63+1+62 = 254 characters is refused. So are a
// leading or trailing dash in a label, an empty label, a trailing dot, a blank, an underscore, a
// non-ASCII byte and a NUL with more text after it.
const HostCase HostCases[] = {
    {"ipv4", "192.168.1.20", true},
    {"ipv6", "fe80::1", true},
    {"ipv6_full", "2001:db8:0:0:0:0:2:1", true},
    {"host_name", "kvx-dash.local", true},
    {"single_label", "dash", true},
    {"digits_label", "10dash", true},
    {"option", "-oProxyCommand=touch /tmp/x", false},
    {"leading_dash_label", "-dash", false},
    {"trailing_dash_label", "dash-.local", false},
    {"empty_label", "kvx..local", false},
    {"trailing_dot", "kvx.local.", false},
    {"label_of_64", std::string(64, 'a'), false},
    {"label_of_63", std::string(63, 'a'), true},
    {"name_of_254", std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                        std::string(63, 'c') + "." + std::string(62, 'd'), false},
    {"blank", "a b", false},
    {"shell_text", "h;reboot", false},
    {"underscore", "kvx_dash", false},
    {"empty", "", false},
    {"trailing_blank", "10.0.0.1 ", false},
    {"nul_after_address", std::string("10.0.0.1\0-x", 11), false},
    {"not_ascii", "d\xc3\xa4sh", false},
};

class HostCheck : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostCheck, AcceptsAddressesAndHostNamesOnly) {
  EXPECT_EQ(kvx::IsHostAddressOrName(GetParam().Host), GetParam().Accepted);
}

INSTANTIATE_TEST_SUITE_P(Cases, HostCheck, ::testing::ValuesIn(HostCases),
                         [](const auto &I) { return std::string(I.param.Name); });

} // namespace
