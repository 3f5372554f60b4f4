// The fixed-column value texts of database buttons (_bA..) and of the
// database menu (_mA..), written from their fields and read back.
#pragma once

#include <string>

namespace tb {

// Button: command, key code, hot character and mark offset as 4, 4, 2 and 2
// hexadecimal digits at columns 0, 5, 10 and 13; the label from column 16.
std::string buttonValue(int command, int key, int hot, int mark, const std::string& label);

// Menu record: command and key code in 5 columns each, hot letter and its
// position in 3 columns each, all decimal (16-bit values as unsigned
// numbers, so -8 is 65528); the text from column 16.
std::string menuValue(int command, int key, int hot, int position, const std::string& text);

struct FixedFields {
  int command = 0;  // signed 16-bit
  int key = 0;      // signed 16-bit
  int hot = 0;
  int mark = 0;
  std::string text;
};

// Reads a value in one of the two layouts. false when it is shorter than 16
// characters or a field is not a number; the caller then keeps the value as
// it is.
bool readButtonValue(const std::string& value, FixedFields& out);
bool readMenuValue(const std::string& value, FixedFields& out);

// Text with '&' before the hot character ("&&" for '&'), when the fields
// can be written that way: hot is the upper-case form of the character at
// mark, or hot and mark are both 0.
bool hotMarkup(const FixedFields& f, std::string& out);

}  // namespace tb
