#pragma once

// Small text helpers over UTF-8 strings. With AIgnoreCase set, lower-cased copies are compared;
// the lower-casing keeps byte lengths, so positions found in the copy are positions in the input.
// Threading: stateless, any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace foundation {

std::string LowerCase(const std::string& AText);
std::string UpperCase(const std::string& AText);
bool SameText(const std::string& A, const std::string& B);
std::string Trim(const std::string& AText);
bool StartsText(const std::string& APrefix, const std::string& AText);  // without regard to case
std::string ReplaceAll(std::string AText, const std::string& AFrom, const std::string& ATo);

std::string TextBefore(const std::string& AText, const std::string& ADelimiter, bool AIgnoreCase = false);
std::string DelimitedItem(const std::string& AText, char ADelimiter, int AIndex);
std::string TextBetween(const std::string& AText, const std::string& AStart, const std::string& AEnd,
                        bool AIgnoreCase = false);
std::string DeleteThroughFirst(const std::string& AText, const std::string& ADelimiter, bool AIgnoreCase = false);
std::string KeepThroughLast(const std::string& AText, const std::string& ADelimiter, bool AIgnoreCase = false);
std::string DeleteFromLast(const std::string& AText, const std::string& ADelimiter, bool AIgnoreCase = false);
std::string CutAtFirst(const std::string& AText, const std::string& ADelimiter);
void EnsureLastChar(std::string& AText, char AChar);

// Text in the system code page (UTF-8 here) to and from a byte block. TextToData allocates with
// std::malloc; the caller frees the block with std::free.
std::string DataToText(const void* AData, int ASize);
void TextToData(const std::string& AText, void*& AData, int& ASize);

// ACount characters from the 62-character alphabet, in which "z" stands where "k" would be.
std::string RandomText(int ACount);
std::string SpacesToTabs(const std::string& AText);
// "(yyyy, mm, dd, 0, hh, nn, ss, 0)" of the local time.
std::string NowAsTimeTuple();

// The position of the first CR or LF at or after AFrom; npos when there is none.
size_t FindLineBreak(std::string_view AText, size_t AFrom = 0);
// The lines of a text split at CR LF, LF or CR; a break at the very end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view AText);

// Splits AText at every ADelimiter; an item that begins with a double quote runs to its closing
// quote (a doubled quote inside stands for one) and may hold the delimiter.
std::vector<std::string> SplitQuoted(const std::string& AText, char ADelimiter);

// UTF-8 helpers: a copy with every invalid sequence replaced by U+FFFD, the number of code points,
// and conversions to and from UTF-16.
std::string SanitizeUtf8(const std::string& AText);
void AppendUtf8(uint32_t ACode, std::string& AOut);
size_t Utf8Length(const std::string& AText);
std::u16string Utf8ToUtf16(const std::string& AText);
std::string Utf16ToUtf8(const std::u16string& AText);

}  // namespace foundation
