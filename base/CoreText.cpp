/*
 * Looks up a text's translation, returns it in the locale's 8-bit encoding and fills its numbered
 * places.
 */
#include "base/CoreText.h"

#include <QCoreApplication>
#include <QString>

std::string CoreText(const char* source)
{
    return QCoreApplication::translate("Core", source).toLocal8Bit().toStdString();
}

std::string CoreText(const char* source, const std::vector<std::string>& args)
{
    const std::string text = CoreText(source);
    std::string result;
    for (size_t i = 0; i < text.size(); ++i) {
        // At the last character n is 0, so a final '%' is copied as it is.
        const size_t n = i + 1 < text.size() ? static_cast<size_t>(text[i + 1] - '0') : 0;
        if (text[i] == '%' && n >= 1 && n <= 9 && n <= args.size()) {
            result += args[n - 1];
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}
