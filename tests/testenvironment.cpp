// Built into every test program. Each program runs in a home of its own,
// made fresh at start and removed at exit: GTK keeps its file chooser state
// and recent files there, so a run neither reads nor changes the home of
// whoever runs it, and every run is a first run. A GTK, GDK, GLib or GObject
// CRITICAL or WARNING fails the test that caused it: such a line is usually
// GTK touching a freed or wrong object.
#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

class TFreshHome {
public:
  TFreshHome() {
    const char *Tmp = std::getenv("TMPDIR");
    std::string Template = std::string(Tmp && *Tmp ? Tmp : "/tmp") + "/kvx-test-home-XXXXXX";
    if (!mkdtemp(Template.data())) {
      std::perror("test home");
      std::exit(1);
    }
    FHome = Template;
    setenv("HOME", FHome.c_str(), 1);
    // GTK warns on every recent-files save when the data folder is missing,
    // and its file chooser loses the name of its settings folder when it
    // has to create it (tests/lsan.supp): both folders are there, empty.
    Folder("XDG_CONFIG_HOME", "/.config");
    Folder(nullptr, "/.config/gtk-2.0");
    Folder("XDG_DATA_HOME", "/.local/share");
    Folder("XDG_CACHE_HOME", "/.cache");
    Folder("XDG_STATE_HOME", "/.local/state");
    Folder("XDG_RUNTIME_DIR", "/runtime");
  }
  ~TFreshHome() {
    std::error_code Ignored;
    std::filesystem::remove_all(FHome, Ignored);
  }

private:
  void Folder(const char *Variable, const char *Path) {
    std::string Dir = FHome + Path;
    std::error_code Error;
    std::filesystem::create_directories(Dir, Error);
    // The runtime folder must be the user's alone; the others may as well.
    chmod(Dir.c_str(), 0700);
    if (Variable)
      setenv(Variable, Dir.c_str(), 1);
  }

  std::string FHome;
};

std::string Field(const GLogField *Fields, gsize Count, const char *Key) {
  for (gsize I = 0; I < Count; ++I) {
    if (std::strcmp(Fields[I].key, Key) != 0)
      continue;
    auto *Value = static_cast<const char *>(Fields[I].value);
    return Fields[I].length < 0 ? std::string(Value) : std::string(Value, Fields[I].length);
  }
  return "";
}

GLogWriterOutput FailOnCritical(GLogLevelFlags Level, const GLogField *Fields, gsize Count,
                                gpointer Data) {
  if (Level & (G_LOG_LEVEL_CRITICAL | G_LOG_LEVEL_WARNING))
    ADD_FAILURE() << Field(Fields, Count, "GLIB_DOMAIN")
                  << (Level & G_LOG_LEVEL_CRITICAL ? "-CRITICAL: " : "-WARNING: ")
                  << Field(Fields, Count, "MESSAGE");
  return g_log_writer_default(Level, Fields, Count, Data);
}

struct TTestEnvironment {
  TTestEnvironment() { g_log_set_writer_func(&FailOnCritical, nullptr, nullptr); }
  TFreshHome Home;
};

TTestEnvironment Environment;

} // namespace
