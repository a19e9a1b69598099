#include "outside/utils/installed_programs.h"

#include <map>
#include <sstream>

namespace hvx::utils {
namespace {

// A package name or architecture as the package manager allows them; anything else is not
// offered (the command built from it is shown to the user).
bool plainWord(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-';
    if (!ok) return false;
  }
  return true;
}

// The last word of a Status field ("want error state") says whether the package's files are on
// the machine. A held package ("hold ok installed"), one chosen for removal that has not gone yet
// ("deinstall ok installed") and one only waiting for triggers are installed as much as any other;
// one half unpacked or half configured, or with only its configuration files left, is not.
bool installedState(const std::string& status) {
  const size_t last = status.find_last_of(' ');
  const std::string state = last == std::string::npos ? status : status.substr(last + 1);
  return state == "installed" || state == "triggers-pending" || state == "triggers-awaited";
}

void finish(std::map<std::string, std::string>& fields, std::vector<InstalledProgram>& out) {
  const std::string package = fields["Package"];
  const std::string arch = fields["Architecture"];
  if (installedState(fields["Status"]) && plainWord(package)) {
    InstalledProgram p;
    p.name = fields["Version"].empty() ? package : package + " " + fields["Version"];
    p.key = arch.empty() || arch == "all" || !plainWord(arch) ? package : package + ":" + arch;
    p.uninstall = "apt-get remove " + p.key;
    out.push_back(std::move(p));
  }
  fields.clear();
}

}  // namespace

std::vector<InstalledProgram> parseDpkgStatus(const std::string& text) {
  std::vector<InstalledProgram> out;
  std::map<std::string, std::string> fields;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) {
      if (!fields.empty()) finish(fields, out);
      continue;
    }
    if (line[0] == ' ' || line[0] == '\t') continue;   // continuation of the previous field
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    size_t value = colon + 1;
    while (value < line.size() && line[value] == ' ') ++value;
    fields[line.substr(0, colon)] = line.substr(value);
  }
  if (!fields.empty()) finish(fields, out);
  return out;
}

std::vector<InstalledProgram> installedPrograms(const platform::SysRoot& root) {
  const auto text = root.readFile("/var/lib/dpkg/status", size_t{256} << 20);
  if (!text) return {};
  return parseDpkgStatus(*text);
}

}  // namespace hvx::utils
