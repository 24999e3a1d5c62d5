// Checks the form of the stamped values and that they are there before main.
#include "build_info.h"

#include <cstdio>
#include <cstring>

namespace {

int failures = 0;

void Expect(bool ok, const char* what, const char* value) {
  if (!ok) {
    std::printf("FAILED: %s: \"%s\"\n", what, value);
    ++failures;
  }
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool AllOf(const char* text, const char* allowed) {
  return std::strspn(text, allowed) == std::strlen(text);
}

bool OneOf(const char* text, const char* names) {
  for (const char* name = names; *name != '\0'; name += 3) {
    if (std::strncmp(text, name, 3) == 0) {
      return true;
    }
  }
  return false;
}

// Whether <text> has the <shape>: '9' stands for a digit, '?' for any
// character, anything else for itself.
bool HasShape(const char* text, const char* shape) {
  for (; *shape != '\0'; ++text, ++shape) {
    if (*text == '\0' || (*shape == '9' ? !IsDigit(*text) : *shape != '?' && *shape != *text)) {
      return false;
    }
  }
  return *text == '\0';
}

// Three decimal numbers joined by full stops, as "1.2.3".
bool IsVersion(const char* text) {
  for (int part = 0; part < 3; ++part) {
    if ((part > 0 && *text++ != '.') || !IsDigit(*text)) {
      return false;
    }
    while (IsDigit(*text)) {
      ++text;
    }
  }
  return *text == '\0';
}

// "Thu Mar 05 14:12:05 2015": English names, every number at its full width.
bool IsRevisionDate(const char* date) {
  return HasShape(date, "??? ??? 99 99:99:99 9999") && OneOf(date, "MonTueWedThuFriSatSun") &&
         OneOf(date + 4, "JanFebMarAprMayJunJulAugSepOctNovDec") &&
         std::strncmp(date + 8, "01", 2) >= 0 && std::strncmp(date + 8, "31", 2) <= 0 &&
         std::strncmp(date + 11, "23", 2) <= 0 && std::strncmp(date + 14, "59", 2) <= 0 &&
         std::strncmp(date + 17, "59", 2) <= 0;
}

// Read during dynamic initialisation of this file, which may run before
// anything else of the program: the values must already be in place.
struct EarlyRead {
  const char* version = VersionText();
  const char* id = RevisionId();
  const char* date = RevisionDate();
};
const EarlyRead early;

} // namespace

int main() {
  const char* values[] = {VersionText(), RevisionId(), RevisionDate()};
  const char* (*const accessors[])() = {VersionText, RevisionId, RevisionDate};
  const char* const early_values[] = {early.version, early.id, early.date};
  for (int i = 0; i < 3; ++i) {
    Expect(values[i] != nullptr && early_values[i] == values[i], "read before main",
           early_values[i] ? early_values[i] : "(null)");
    Expect(accessors[i]() == values[i], "same pointer on every call", values[i]);
    Expect(std::strpbrk(values[i], "\r\n") == nullptr, "one line", values[i]);
  }
  Expect(IsVersion(values[0]), "three numbers joined by stops", values[0]);
  Expect(std::strlen(values[1]) == 8 && AllOf(values[1], "0123456789abcdef"),
         "8 lower-case hex digits", values[1]);
  Expect(IsRevisionDate(values[2]), "date like \"Thu Mar 05 14:12:05 2015\"", values[2]);
  std::printf("%d failed\n", failures);
  return failures == 0 ? 0 : 1;
}
