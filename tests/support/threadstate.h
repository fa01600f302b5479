// What the kernel says about this process's threads: which exist, whether one
// sleeps, and how often it went to sleep (each wake-up ends in one more).
#pragma once

#include <dirent.h>
#include <fstream>
#include <set>
#include <string>
#include <sys/types.h>

namespace test {

inline std::set<pid_t> ThreadIds() {
  std::set<pid_t> Ids;
  if (DIR *D = ::opendir("/proc/self/task")) {
    while (dirent *E = ::readdir(D))
      if (E->d_name[0] != '.')
        Ids.insert(static_cast<pid_t>(std::stol(E->d_name)));
    ::closedir(D);
  }
  return Ids;
}

// The one thread that is in Now but not in Before, or 0.
inline pid_t NewThread(const std::set<pid_t> &Before, const std::set<pid_t> &Now) {
  pid_t Found = 0;
  for (pid_t Id : Now)
    if (!Before.count(Id)) {
      if (Found)
        return 0;
      Found = Id;
    }
  return Found;
}

// A value of /proc/self/task/<Tid>/status, such as "State" or
// "voluntary_ctxt_switches"; empty when there is none.
inline std::string ThreadStatus(pid_t Tid, const std::string &Key) {
  std::ifstream Status("/proc/self/task/" + std::to_string(Tid) + "/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.compare(0, Key.size() + 1, Key + ":") == 0) {
      std::size_t Start = Line.find_first_not_of(" \t", Key.size() + 1);
      return Start == std::string::npos ? std::string() : Line.substr(Start);
    }
  return {};
}

inline bool Sleeping(pid_t Tid) { return ThreadStatus(Tid, "State").compare(0, 1, "S") == 0; }
inline long VoluntarySwitches(pid_t Tid) {
  return std::stol("0" + ThreadStatus(Tid, "voluntary_ctxt_switches"));
}

} // namespace test
