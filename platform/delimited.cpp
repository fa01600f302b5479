/*
 * Walks the text once: each step skips one delimiter and the blanks before an item, then reads the
 * item either quoted or up to the next blank or delimiter.
 */
#include "delimited.h"

namespace kvx {

namespace {

const char Quote = '"';

bool IsBlank(char C) { return static_cast<unsigned char>(C) <= ' '; }

} // namespace

std::vector<std::string> DelimitedTextItems(const std::string &Text, char Delimiter) {
  std::vector<std::string> Items;
  std::size_t I = 0, N = Text.size();
  bool First = true;
  while (I < N) {
    // The first step takes no delimiter, so a leading one yields an empty first item: ",a" gives
    // "" and "a".
    if (!First && Text[I] == Delimiter)
      ++I;
    while (I < N && IsBlank(Text[I]))
      ++I;
    if (I < N) {
      std::string Item;
      if (Text[I] == Quote) {
        std::size_t J = I + 1;
        for (; J < N; ++J) {
          if (Text[J] == Quote) {
            if (J + 1 < N && Text[J + 1] == Quote) {
              Item += Quote;
              ++J;
              continue;
            }
            break;
          }
          Item += Text[J];
        }
        I = J + 1;
      } else {
        std::size_t J = I;
        while (J < N && !IsBlank(Text[J]) && Text[J] != Delimiter)
          ++J;
        Item = Text.substr(I, J - I);
        I = J;
      }
      Items.push_back(Item);
    } else if (!First) {
      // A delimiter at the very end leaves an empty last item.
      Items.emplace_back();
    }
    // No delimiter is required after these blanks, so "a b" gives two items.
    while (I < N && IsBlank(Text[I]))
      ++I;
    First = false;
  }
  return Items;
}

} // namespace kvx
