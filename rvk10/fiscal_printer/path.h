#pragma once

#include <string>
#include <vector>

namespace Rvk10::filesystem {

enum path_type { pathWindows = 0, pathPosix = 1 };

// A path split into its components, with its form and whether it is absolute.
class path {
public:
    path();
    path(const char *text);
    path(const std::string &text);
    path(const wchar_t *text);
    path(const std::wstring &text);

    void set(const std::string &text, path_type type);
    std::string str(path_type type = pathPosix) const;
    path parent_path() const;
    std::string filename(bool keepExtension = true) const;
    std::string extension() const;
    bool is_absolute() const { return m_absolute; }
    bool empty() const { return m_components.empty(); }
    const std::vector<std::string> &components() const { return m_components; }
    path operator/(const path &other) const;

    static std::vector<std::string> tokenize(const std::string &text, const std::string &separators);

private:
    path_type m_type = pathPosix;
    std::vector<std::string> m_components;
    bool m_absolute = false;
};

// Creates a folder and its missing parents with the permission bits 0700; false when the
// folder could not be made, also when it exists already.
bool create_directories(const path &folder);

}
