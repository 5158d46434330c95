#pragma once

class QApplication;

// The face every text of the workstation uses: a Song (Ming) style CJK font.
// Debian's "宋体"/"SimSun" resolve to a face without Chinese, so the family is named.
inline constexpr char16_t SongFamily[] = u"AR PL UMing CN";

// Application-wide look: the themed style, the Song face, and Chinese texts
// in Qt's own dialogs.
void applyWorkstationLook(QApplication &app);
