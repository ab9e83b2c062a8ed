#pragma once

class CCmnComboBox;
class QWidget;

// Every text encoding Qt offers, the Unicode ones first, then the ISO ones, then the rest, each group in
// name order; the item data is the encoding's name, "LOCALE" for the locale's own encoding.
CCmnComboBox* CreateCmnTextCodecCombo(QWidget* parent);
// Line ends with the item data "LF", "CR", "CRLF" and "LOCALE" (the platform's default).
CCmnComboBox* CreateCmnLineEndingCombo(QWidget* parent);
