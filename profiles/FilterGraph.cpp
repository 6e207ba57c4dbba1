#include "profiles/FilterGraph.h"

#include <cstring>
#include <optional>
#include <sstream>

#include "base/CoreText.h"
#include "profiles/Libav.h"

namespace profiles {
namespace {

// What ffmpeg's graph parser skips between the parts of a graph.
constexpr const char* kWhitespace = " \n\t\r";

// Text that libavutil made, freed by libavutil.
struct AvText {
    const libav::Functions& av;
    char* text;
    ~AvText() { av.free(text); }
};

std::optional<std::string> TakeToken(const libav::Functions& av, const char** at, const char* terminators)
{
    const AvText token{av, av.get_token(at, terminators)};
    if (!token.text)
        return std::nullopt;
    return std::string(token.text);
}

// av_get_token takes an unclosed quote as running to the end of the text; text that
// leans on that is refused rather than read the way ffmpeg happens to.
bool QuotesClosed(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size()) {
            ++i;
        } else if (text[i] == '\'') {
            i = text.find('\'', i + 1);
            if (i == std::string::npos)
                return false;
        }
    }
    return true;
}

void SkipWhitespace(const char** at)
{
    *at += std::strspn(*at, kWhitespace);
}

// "[label]" pads before or after a filter, as many as there are.
bool SkipLabels(const libav::Functions& av, const char** at, std::string& reason)
{
    while (**at == '[') {
        ++*at;
        const std::optional<std::string> label = TakeToken(av, at, "]");
        if (!label || label->empty()) {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "an empty label"));
            return false;
        }
        if (**at != ']') {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "a label is not closed with ]"));
            return false;
        }
        ++*at;
        SkipWhitespace(at);
    }
    return true;
}

// The filter's arguments, key by key, as its set-up reads them: a value without a key
// fills the next of the filter's own options in their order (aliases of one field and
// named constants passed over, as the table has them) until the first key=value, after
// which every value needs its key.
bool ReadArguments(const libav::Functions& av, const libav::FilterOptions& filter, const std::string& arguments,
                   GraphFilter& out, std::string& reason)
{
    if (arguments.empty())
        return true;
    if (!filter.takesOptions) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "the filter %1 takes no options"), {out.name});
        return false;
    }
    if (!QuotesClosed(arguments)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "a quote is not closed in the options of %1"), {out.name});
        return false;
    }
    std::istringstream order(filter.positional);
    bool positional = true;
    const char* at = arguments.c_str();
    while (*at) {
        std::string shorthand;
        if (positional && !(order >> shorthand))
            positional = false;
        char* key = nullptr;
        char* value = nullptr;
        if (av.opt_get_key_value(&at, "=", ":", positional ? AV_OPT_FLAG_IMPLICIT_KEY : 0, &key, &value) < 0) {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "the filter %1 has an option without a name near \"%2\""),
                              {out.name, std::string(at).substr(0, 20)});
            return false;
        }
        const AvText keyText{av, key}, valueText{av, value};
        if (*at)
            ++at;
        if (key) {
            positional = false;
            out.options.emplace_back(key, value);
        } else {
            out.options.emplace_back(shorthand, value);
        }
    }
    return true;
}

}  // namespace

bool SplitFilterGraph(const std::string& graph, std::vector<GraphFilter>& filters, std::string& reason)
{
    filters.clear();
    const libav::Functions* av = libav::Get(reason);
    if (!av)
        return false;
    if (graph.find('\0') != std::string::npos) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "a filter graph holds no NUL"));
        return false;
    }
    if (!QuotesClosed(graph)) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "a quote is not closed"));
        return false;
    }
    const char* at = graph.c_str();
    char separator = 0;
    do {
        SkipWhitespace(&at);
        if (!SkipLabels(*av, &at, reason))
            return false;
        const std::optional<std::string> name = TakeToken(*av, &at, "=,;[");
        if (!name) {
            reason = CoreText(QT_TRANSLATE_NOOP("Core", "cannot read the filter graph"));
            return false;
        }
        std::string arguments;
        if (*at == '=') {
            ++at;
            const std::optional<std::string> text = TakeToken(*av, &at, "[],;");
            if (!text) {
                reason = CoreText(QT_TRANSLATE_NOOP("Core", "cannot read the filter graph"));
                return false;
            }
            arguments = *text;
        }
        GraphFilter filter;
        filter.name = name->substr(0, name->find('@'));
        const libav::FilterOptions* known = libav::FindFilter(filter.name);
        if (filter.name.empty() || known == nullptr) {
            reason = filter.name.empty() ? CoreText(QT_TRANSLATE_NOOP("Core", "a filter without a name"))
                                          : CoreText(QT_TRANSLATE_NOOP("Core", "no such filter: %1"), {filter.name});
            return false;
        }
        if (!ReadArguments(*av, *known, arguments, filter, reason))
            return false;
        filters.push_back(std::move(filter));
        if (!SkipLabels(*av, &at, reason))
            return false;
        SkipWhitespace(&at);
        separator = *at;
        if (separator)
            ++at;
    } while (separator == ',' || separator == ';');
    if (separator) {
        reason = CoreText(QT_TRANSLATE_NOOP("Core", "cannot read the filter graph at \"%1\""), {std::string(at - 1).substr(0, 20)});
        return false;
    }
    return true;
}

}  // namespace profiles
