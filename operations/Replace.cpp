// The text replacement of the replace operation.
#include "operations/Replace.h"

namespace tarvane {

Text replaceAll(TextView text, TextView find, TextView replacement) {
    if (find.empty()) {
        return Text(text);
    }
    Text result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(find); at != TextView::npos; at = text.find(find, from)) {
        result.append(text.substr(from, at - from));
        result.append(replacement);
        from = at + find.size();
    }
    result.append(text.substr(from));
    return result;
}

Text replaceInFileName(TextView entry, TextView find, TextView replacement, char16_t separator) {
    const std::size_t last = entry.rfind(separator);
    const std::size_t nameStart = last == TextView::npos ? 0 : last + 1;
    Text result(entry.substr(0, nameStart));
    result.append(replaceAll(entry.substr(nameStart), find, replacement));
    return result;
}

}  // namespace tarvane
