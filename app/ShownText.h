#pragma once

#include <QString>
#include <string>

// A translated text as the 8-bit text the message seam and the core take.
inline std::string ShownText(const QString& text)
{
    return text.toLocal8Bit().toStdString();
}
