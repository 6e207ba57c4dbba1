#pragma once

#include <QtGlobal>
#include <string>
#include <vector>

// A text the core composes for the user, in the language of the translator the program
// has installed ("Core" context of the translations); the English source where none is
// installed, as in the command-line program. Mark the source with
// QT_TRANSLATE_NOOP("Core", ...) so that it reaches the translations.
std::string CoreText(const char* source);

// The same with %1, %2, ... of the translated text replaced by `args`, in one pass, so
// that a '%' in a file name stays as it is.
std::string CoreText(const char* source, const std::vector<std::string>& args);
