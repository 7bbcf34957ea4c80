#include "fiscal_printer/path.h"

#include <cerrno>
#include <stdexcept>
#include <sys/stat.h>

#include "utils/encodings.h"

namespace Rvk10::filesystem {

path::path() = default;

path::path(const char *text)
{
    set(text ? text : "", pathPosix);
}

path::path(const std::string &text)
{
    set(text, pathPosix);
}

path::path(const wchar_t *text)
{
    set(Utils::Encodings::to_char(text ? text : L"", Utils::Encodings::UTF8), pathPosix);
}

path::path(const std::wstring &text)
{
    set(Utils::Encodings::to_char(text, Utils::Encodings::UTF8), pathPosix);
}

std::vector<std::string> path::tokenize(const std::string &text, const std::string &separators)
{
    std::vector<std::string> pieces;
    std::string piece;
    bool cut = false;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            cut = true;
            if (!piece.empty())
                pieces.push_back(piece);
            piece.clear();
        } else {
            piece.push_back(c);
        }
    }
    if (!piece.empty() || (!cut && pieces.empty()))
        pieces.push_back(piece);
    return pieces;
}

void path::set(const std::string &text, path_type type)
{
    m_type = type;
    if (type == pathWindows) {
        std::string rest = text;
        if (rest.rfind("\\\\?\\", 0) == 0)
            rest.erase(0, 4);
        m_components = tokenize(rest, "/\\");
        const auto isLetter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        m_absolute = rest.size() >= 2 && isLetter(rest[0]) && rest[1] == ':';
    } else {
        m_components = tokenize(text, "/");
        m_absolute = !text.empty() && text[0] == '/';
    }
    if (m_components.size() == 1 && m_components[0].empty())
        m_components.clear();
}

std::string path::str(path_type type) const
{
    std::string result;
    if (m_absolute) {
        if (m_type == pathPosix) {
            result = "/";
        } else {
            std::size_t length = 0;
            for (const auto &component : m_components)
                length += component.size() + 1;
            if (length > 260)
                result = "\\\\?\\";
        }
    }
    const char separator = type == pathPosix ? '/' : '\\';
    for (std::size_t i = 0; i < m_components.size(); ++i) {
        if (i > 0)
            result.push_back(separator);
        result += m_components[i];
    }
    return result;
}

path path::parent_path() const
{
    path result;
    result.m_type = pathPosix;
    result.m_absolute = m_absolute;
    if (m_components.empty()) {
        if (!m_absolute)
            result.m_components.push_back("..");
        return result;
    }
    result.m_components.assign(m_components.begin(), m_components.end() - 1);
    return result;
}

std::string path::extension() const
{
    if (m_components.empty())
        return {};
    const std::string &name = m_components.back();
    const std::size_t dot = name.rfind('.');
    if (dot == std::string::npos || dot + 1 == name.size())
        return {};
    return name.substr(dot + 1);
}

std::string path::filename(bool keepExtension) const
{
    if (m_components.empty())
        return {};
    const std::string &name = m_components.back();
    if (keepExtension)
        return name;
    const std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

path path::operator/(const path &other) const
{
    if (other.m_absolute)
        throw std::runtime_error("path::operator/(): expected a relative path!");
    if (other.m_type != m_type)
        throw std::runtime_error("path::operator/(): expected a path of the same type!");
    path result = *this;
    result.m_components.insert(result.m_components.end(), other.m_components.begin(), other.m_components.end());
    return result;
}

bool create_directories(const path &folder)
{
    const std::string text = folder.str(pathPosix);
    if (!text.empty() && ::mkdir(text.c_str(), 0700) == 0)
        return true;
    if (text.empty() || errno != ENOENT || folder.empty())
        return false;
    if (!create_directories(folder.parent_path()))
        return false;
    return ::mkdir(text.c_str(), 0700) == 0;
}

}
