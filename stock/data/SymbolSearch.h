// Product search by code, by the pinyin initials of the Chinese names and by name. Texts are
// matched in code page 936 (GBK), whose GB2312 area carries the Chinese characters.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "data/SymbolInfo.h"

using SymbolMap = std::map<std::int32_t, std::unique_ptr<SymbolInfo>>;

// Initial-letter sets of the GB2312 Chinese characters (bit k: letter 'a' + k).
extern const std::uint32_t kGb2312InitialSets[6768];

constexpr std::size_t kSearchLimit = 50;

// Text in code page 936; false when a character has no GBK form.
bool ToGbk(const CString& text, std::string& out);
CString FromGbk(const std::string& text);

int ClassifySearchText(const std::string& gbk, std::string& normalised, bool& skipSpaces);
void SearchSymbolsByCode(const SymbolMap& dict, const CString& text, std::set<std::int32_t>& result);
void SearchSymbolsByName(const SymbolMap& dict, const CString& text, std::set<std::int32_t>& result);
void SearchSymbolsByPinyin(const SymbolMap& dict, bool skipSpaces, const std::string& gbkText,
                           std::set<std::int32_t>& result);
void SearchSymbolsIn(const SymbolMap& dict, const CString& text, std::set<std::int32_t>& result);
// Upper-cased initials of a Chinese text ("白银" gives "BY").
void GetPinYinInitials(const CString& text, CString* out);
void MakePinYinCode(const CString& text, CString* out);
