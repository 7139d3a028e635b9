#pragma once
// Unicode canonical composition (NFC) of texts, done by ICU. File systems and tag writers hand over texts in
// composed or decomposed form (e.g. "e" + U+0301 for U+00E9); records keep the composed form so that equal
// texts compare equal.
#include <juce_core/juce_core.h>

#include <string>

namespace platformtext
{

/// The text in Unicode canonical composed form (NFC). A text ICU cannot normalise is returned unchanged.
juce::String convertToPrecomposedUnicode(const juce::String& text);

/// The same for a wide (UTF-32) text. A text holding a surrogate or a value above U+10FFFF is returned
/// unchanged rather than having those characters replaced.
std::wstring convertToPrecomposedUnicode(const std::wstring& text);

} // namespace platformtext
