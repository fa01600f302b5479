// Text from the network as a widget can show it.
#pragma once

#include <string>

// Valid UTF-8 passes unchanged; invalid sequences and NUL bytes become U+FFFD,
// since GTK refuses text that is not UTF-8.
std::string DisplayText(const std::string &Bytes);
