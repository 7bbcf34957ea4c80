#include "utils/secret_settings.h"

#include <set>
#include <string>

#include "protocol50/orbek50_settings_catalogue.h"

namespace Rvk10::Utils {

namespace {

bool startsWith(const std::wstring &word, const wchar_t *prefix)
{
    return word.rfind(prefix, 0) == 0;
}

// Letters and digits of a word, the Cyrillic ones whatever the locale (spaces and punctuation
// end a word; the guillemets too).
bool inWord(wchar_t c)
{
    if (c == L'«' || c == L'»')
        return false;
    return c >= 0x80 || (c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

}

bool SecretSettings::isSecretCaption(const wchar_t *caption)
{
    if (!caption)
        return false;
    std::wstring word;
    for (const wchar_t *c = caption;; ++c) {
        if (*c && inWord(*c)) {
            word += *c;
            continue;
        }
        if (startsWith(word, L"Пароль") || startsWith(word, L"пароль") || startsWith(word, L"Ключ")
            || startsWith(word, L"ключ"))
            return true;
        word.clear();
        if (!*c)
            return false;
    }
}

bool SecretSettings::isSecret(long long number)
{
    static const std::set<long long> secrets = [] {
        std::set<long long> found;
        using Catalogue = FiscalPrinter::Orbek::Orbek50SettingsCatalogue;
        for (std::size_t i = 0; i < Catalogue::modelCount; ++i)
            for (const FiscalPrinter::KKTParameter *p = Catalogue::models[i].parameters; p && p->id >= 0; ++p)
                if (isSecretCaption(p->name))
                    found.insert(p->id);
        return found;
    }();
    return secrets.count(number) > 0;
}

}
