// The text of a controller's announcement datagram, and the check that a
// host named in one is safe to hand to another program.
#pragma once

#include <string>
#include <vector>

namespace kvx {

// Comma-separated fields; a field that begins with a double quote runs to the
// closing quote and may hold commas, a doubled quote standing for one.
// Nothing is trimmed.
std::vector<std::string> SplitAnnouncementFields(const std::string &Text);

// An IPv4 or IPv6 address or a host name of RFC 1123 labels: never something
// that another program could take for an option.
bool IsHostAddressOrName(const std::string &Host);

} // namespace kvx
