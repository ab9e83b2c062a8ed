#pragma once

class QString;

// Compares two texts ignoring accents: letters of U+0080 to U+017F count as their base letters
// (Müller equals Muller) and modifier letters and combining marks (U+02B0 to U+036F) are skipped.
// Without caseSensitive, case is ignored as well. Returns -1, 0 or 1; a text that runs on after the
// other sorts after it. Safe to call from any thread.
int CmnCompareTextFolded(const QString& a, const QString& b, bool caseSensitive);

// The text as CmnCompareTextFolded sees it: accents folded, marks skipped and, without caseSensitive, case
// folded; comparing two such texts character by character orders them as CmnCompareTextFolded does, so that
// a sort can fold every text once (marks after the last letter aside, which the comparison counts). Safe to
// call from any thread.
QString CmnFoldText(const QString& text, bool caseSensitive);
