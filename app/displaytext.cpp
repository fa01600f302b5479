/*
 * Returns valid UTF-8 unchanged; otherwise copies glib's repaired string and frees glib's buffer.
 */
#include "displaytext.h"

#include <glib.h>

std::string DisplayText(const std::string &Bytes) {
  if (g_utf8_validate(Bytes.data(), static_cast<gssize>(Bytes.size()), nullptr))
    return Bytes;
  gchar *Valid = g_utf8_make_valid(Bytes.data(), static_cast<gssize>(Bytes.size()));
  std::string Result(Valid);
  g_free(Valid);
  return Result;
}
