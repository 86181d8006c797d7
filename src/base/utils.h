#pragma once
// Text and id routines shared by the windows, the row rules and the FCC import.
// Texts are UTF-8 bytes; letters, digits and punctuation mean ASCII only.
#include <cstdint>
#include <string>

// The remainder left by the last GetToken that found its delimiter.
extern std::string tokenrest;

std::string NewSessionId();
std::string GetToken(std::string& S, char Delim);
std::string ProperCase(const std::string& S);
std::string IntToText(std::int32_t N);
std::int64_t TextToInt64(const std::string& S);  // raises plat::ConvertError on a non-number
std::string UpperNonEmpty(const std::string& S);
std::uint8_t LastCharPos(const std::string& Pat, const std::string& S);
std::int32_t FirstDigitPos(const std::string& S);
