#include "run/backupnotice.h"

#include <cstdio>
#include <string>

#include "backup/backupreport.h"
#include "drives/workwindow.h"

namespace {

constexpr const char* kImageFailedNoFiles =
    "論理イメージバックアップに失敗しました。\r\nファイルバックアップはキャンセルされます";
constexpr const char* kImageFailed = "論理イメージバックアップに失敗しました。\r\n";

// One line of the closing words with its count.
void AppendLine(std::string& text, const char* format, uint32_t count) {
    char line[160];
    std::snprintf(line, sizeof line, format, static_cast<unsigned>(count));
    text += line;
}

std::string DriveLine(const char* format, int index) {
    char line[160];
    std::snprintf(line, sizeof line, format, 'A' + index);
    return line;
}

struct KeptLine {
    KeptReason reason;
    const char* format;
};
constexpr KeptLine kKeptLines[] = {
    {KeptReason::NotCopied, "\r\nコピーできなかった %u 個はカードに残しました"},
    {KeptReason::WriteProtected, "\r\nカードが書き込み禁止のため %u 個をカードに残しました"},
    {KeptReason::CannotDelete, "\r\nカードを削除のために開く権限がなく %u 個をカードに残しました"},
    {KeptReason::DriveUnavailable, "\r\n削除のためにカードを開き直せず %u 個をカードに残しました"},
    {KeptReason::NotDurable, "\r\nコピーをディスクに確定できず %u 個をカードに残しました"},
    {KeptReason::ReadBackDiffers, "\r\n読み戻したコピーが一致しない %u 個はカードに残しました"},
    {KeptReason::ChangedOnCard, "\r\nコピーの後にカードで変わった %u 個はカードに残しました"},
    {KeptReason::ReadOnlyFile, "\r\n読み取り専用の %u 個はカードに残しました"},
    {KeptReason::DeleteFailed, "\r\nカードが削除を受け付けなかった %u 個はカードに残しました"},
    {KeptReason::UnlinkRefused,
     "\r\nマウントしたファイルシステムが削除を拒んだ %u 個はカードに残しました"},
    {KeptReason::FlushFailed, "\r\n削除をカードに書き出せず %u 個がカードに残った可能性があります"},
};

// What stayed on the card, and why: one line for each reason.
void AppendKept(std::string& text, const BackupReport& report, int32_t move) {
    if (report.sameName != 0) {
        AppendLine(text, "\r\n名前の重なる %u 個はコピーせずカードに残しました", report.sameName);
    }
    if (report.sharedData != 0) {
        AppendLine(text, "\r\n領域の重なる %u 個はカードに残しました", report.sharedData);
    }
    if (report.unsafeName != 0) {
        AppendLine(text, "\r\n名前の使えない %u 個はコピーしませんでした", report.unsafeName);
    }
    if (report.beyondRecords != 0) {
        AppendLine(text, "\r\n記録しきれない %u 個はコピーしたうえでカードに残しました",
                   report.beyondRecords);
    }
    if (report.cardChanged) text += "\r\nカードが差し替えられたため何も削除しませんでした";
    if (move != 1) return;
    for (const KeptLine& line : kKeptLines) {
        if (report.Kept(line.reason) != 0) AppendLine(text, line.format, report.Kept(line.reason));
    }
}

// What the copy made and what it could not, with the first reason it met.
void AppendCopied(std::string& text, const BackupReport& report) {
    char line[160];
    std::snprintf(line, sizeof line, "\r\nコピーしたファイル: %u 個 (%llu バイト)",
                  static_cast<unsigned>(report.filesCopied),
                  static_cast<unsigned long long>(report.bytesCopied));
    text += line;
    if (report.filesNotCopied != 0) {
        AppendLine(text, "\r\nコピーできなかったファイル: %u 個", report.filesNotCopied);
    }
    if (report.foldersUnread != 0) {
        AppendLine(text, "\r\n読み取れなかったフォルダ: %u 個", report.foldersUnread);
    }
    if (!report.copyFailure.empty()) text += "\r\n" + report.copyFailure;
}

// A move that left every file on the card says so before anything else.
bool LeftEverything(const BackupReport& report, int32_t move) {
    const uint32_t seen = report.filesCopied + report.filesNotCopied + report.sameName +
                          report.unsafeName + report.sharedData;
    return move == 1 && report.moveRefused.empty() && report.filesMoved == 0 && seen != 0;
}

// The end of a drive's backups: whether all asked was done, what stayed on
// the card and why, and where the backup went.
std::string FinishedText(int index, const BackupReport& report, int32_t move, bool files) {
    if (!files || !report.filesDone) {
        return DriveLine("ドライブ '%c' のバックアップが終了しました", index);
    }
    const bool complete = report.FilesComplete();
    const bool leftAll = LeftEverything(report, move);
    std::string text;
    if (!complete) {
        text = DriveLine(leftAll ? "ドライブ '%c' のバックアップは完了していません。"
                                   "ファイルはすべてカードに残りました"
                                 : "ドライブ '%c' のバックアップは完了していません",
                         index);
        AppendCopied(text, report);
    } else if (leftAll) {
        text = DriveLine("ドライブ '%c' のファイルはすべてカードに残りました", index);
    } else {
        text = DriveLine("ドライブ '%c' のバックアップが終了しました", index);
    }
    if (move == 1 && !report.moveRefused.empty()) {
        text += "\r\n" + report.moveRefused;
    } else if (move == 1 && !leftAll) {
        AppendLine(text, "\r\n%u 個のファイルをカードから移動しました", report.filesMoved);
    }
    AppendKept(text, report, move);
    if (!report.destination.empty()) text += "\r\nバックアップ先: " + report.destination;
    return text;
}

}  // namespace

void TellImageFailure(WorkWindow& window, const BackupReport& report, bool filesFollow) {
    if (report.stopped) return;  // asked to end: quietly
    std::string text = filesFollow ? kImageFailedNoFiles : kImageFailed;
    // The reason goes under the failure, on a line of its own.
    if (!report.imageFailure.empty()) {
        if (text.back() != '\n') text += "\r\n";
        text += report.imageFailure;
    }
    window.MessageBox(text);
}

void TellFinished(WorkWindow& window, int index, const BackupReport& report, int32_t move,
                  bool files) {
    if (report.stopped || (files && !report.filesDone)) return;
    const std::string text = FinishedText(index, report, move, files);
    if (!report.destination.empty()) window.NoteBackupFolder(report.destination);
    // A backup that did not copy everything is a failure the user must see.
    if (files && !report.FilesComplete()) {
        window.MessageBox(text);
    } else if (!report.destination.empty()) {
        window.ShowFolderBalloon(text, 5000, 1);
    } else {
        window.ShowBalloon(text, 5000, 1);
    }
}
