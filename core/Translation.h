// Translation files "lng/<code>.lng": entries KEY="text". The lines are joined
// before a key is looked up, the first occurrence of a key wins, and a text
// runs from the double quote after the key's "=" up to the next double quote.
#pragma once

#include <cstddef>
#include <map>
#include <span>
#include <string>
#include <string_view>

// The text of `key` in the joined file ("" when the key is missing).
std::string LookupText(std::string_view joined, std::string_view key);

// The path of a language's translation file, relative to the working folder.
std::string TranslationPath(std::string_view code);

// The languages in the order of the settings dialog's list.
struct TLanguage {
  std::string_view code;
  std::string_view name;
};
std::span<const TLanguage> Languages();
// The list index of a language code; 0 ("en") for an unknown code.
int LanguageIndex(std::string_view code);

// What a translated text feeds: a caption set straight into a control (any
// length), or a stored text kept for later, at most kStoredTextBytes bytes.
enum class TTextUse { Caption, Stored };
struct TTranslationKey {
  std::string_view key;
  TTextUse use;
};
inline constexpr std::size_t kStoredTextBytes = 255;

// Every key of the translation files, in the order the loader applies them.
std::span<const TTranslationKey> TranslationKeys();
// The built-in English text of a key added after the designed ones (shown
// when a translation file lacks it); "" for every other key.
std::string_view BuiltInText(std::string_view key);
// The text of `key` in the joined file, or its built-in text when the file
// has none.
std::string TranslatedText(std::string_view joined, std::string_view key);

// The stored texts of the current language.
class TStoredTexts {
 public:
  // Keeps `text` under `key`, cut to kStoredTextBytes without splitting a
  // UTF-8 character.
  void Set(std::string_view key, std::string_view text);
  // The text of `key`; "" when none is stored.
  const std::string& Get(std::string_view key) const;
  void Clear() { texts_.clear(); }

 private:
  std::map<std::string, std::string, std::less<>> texts_;
};

// What to do when the translation file of `code` is missing, by the two
// flags: the start-up flag (the first load of the run has not finished) and
// the fall-back flag (this load already stands in for a missing language).
struct TLanguageFallback {
  enum class TAction {
    LoadOther,     // set the fall-back flag and load `otherCode`
    SelectInList,  // put the settings dialog's language list on `listIndex`
    Quit,          // close the main window, which ends the program
  };
  std::string_view message;  // shown in a box titled "Chyba" with the error icon
  TAction action;
  std::string_view otherCode;
  int listIndex;
};
TLanguageFallback LanguageFallback(std::string_view code, bool fallbackFlag, bool startupFlag);

// The title of the built-in fall-back messages.
inline constexpr std::string_view kFallbackTitle = "Chyba";

// A stored text that carries a value: its first "%s" replaced with `value`,
// the result cut to kStoredTextBytes without splitting a UTF-8 character.
std::string TextWithValue(std::string_view text, std::string_view value);
