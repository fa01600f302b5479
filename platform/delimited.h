// Splitting a delimited text into items as a string list does: blanks and
// control characters separate items too, and double quotes group an item
// (two double quotes inside stand for one).
#pragma once

#include <string>
#include <vector>

namespace kvx {

std::vector<std::string> DelimitedTextItems(const std::string &Text, char Delimiter = ',');

} // namespace kvx
