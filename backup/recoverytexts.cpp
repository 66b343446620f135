/*
 * Builds the message texts of the image recovery: fixed strings for questions and refusals,
 * functions for texts that name a drive, a path or a byte count. Drive letters and numbers go
 * through Format; paths and system reasons are joined on afterwards. Texts for a run that failed
 * once begun open with kFailed and close with DriveLine, which tells how much of the drive was
 * overwritten.
 */
#include "backup/recoverytexts.h"

#include <cstdio>

namespace recoverytexts {

const char* const kNotFat = "FAT系フォーマット以外はリカバリできません";
const char* const kChoiceCancelled = "キャンセルしました";
const char* const kFileReadFailed = "ファイルの読込に失敗しました";
const char* const kNoGeometry = "リカバリ先のドライブ情報が取得できませんでした";
const char* const kSizeDiffers =
    "リカバリー先のメディアサイズが異なります\r\n強制書き込みしますか？\r\n\r\n"
    "強制リカバリをおこなうとメディアを認識しなくなることがあります。";
const char* const kFinalQuestion =
    "リカバリー中はメディアの抜き差しを行わないでください\r\n"
    "抜き差しをおこなうとメディアを物理的に破損することがあります。\r\n"
    "リカバリーを行いますか？(最終確認)\r\n";
const char* const kCancelled = "リカバリー処理をキャンセルしました";
const char* const kFinished =
    "リカバリ終了しました。\r\n安全のためいったんデバイスを取り外して\r\n"
    "再度挿入してからご使用ください";

const char* const kNoRecord =
    "リカバリの記録を書き込めないため、リカバリを行いませんでした\r\n"
    "作業フォルダに書き込めるか確認してください";

namespace {

constexpr const char* kFailed = "リカバリに失敗しました。\r\n";

// The index counts from 0 for A, so 4 gives E. A format must take the letter first and then at
// most one unsigned long long; without %llu the value is passed all the same and ignored. Text
// beyond 255 bytes is cut, so strings of unknown length are added outside.
std::string Format(const char* format, int index, unsigned long long value) {
    char text[256];
    std::snprintf(text, sizeof text, format, 'A' + index, value);
    return text;
}

// Zero gets a sentence of its own, saying nothing was written; index 4 with 1048576 says that E:
// was rewritten for its first 1048576 bytes.
std::string DriveLine(int index, uint64_t written) {
    if (written == 0) return Format("ドライブ %c: には何も書き込んでいません", index, 0);
    return Format("ドライブ %c: は先頭から %llu バイトが書き換えられています", index, written);
}

}  // namespace

std::string Recovering(int index) {
    return Format("Now Recovering drive %c...", index, 0);
}

std::string Verifying(int index) {
    return Format("Now Verifying drive %c...", index, 0);
}

std::string OpenFailed(int index, const std::string& reason) {
    return Format("ドライブ %c: を書き込み用に開けませんでした\r\n", index, 0) + reason;
}

// The count is fixed at 0, so this fits only a refusal before the first write.
std::string DamagedHeader(const std::string& path, int index) {
    return "イメージファイルのヘッダが壊れているため、リカバリできません\r\n" + path + "\r\n" +
           DriveLine(index, 0);
}

std::string ImageShort(const std::string& path, int index, uint64_t written) {
    // A std::string comes first, since two plain C strings cannot be joined with +.
    return std::string(kFailed) + "イメージファイルがヘッダの示すサイズより短くなっています\r\n" +
           path + "\r\n" + DriveLine(index, written);
}

std::string ImageUnreadable(const std::string& path, const std::string& reason, int index,
                            uint64_t written) {
    return std::string(kFailed) + "イメージファイルを読み込めませんでした\r\n" + path + "\r\n" +
           reason + "\r\n" + DriveLine(index, written);
}

std::string WriteFailed(int index, uint64_t offset, const std::string& reason, uint64_t written) {
    return kFailed +
           Format("ドライブ %c: のオフセット %llu バイトに書き込めませんでした\r\n", index,
                  offset) +
           reason + "\r\n" + DriveLine(index, written);
}

std::string FlushFailed(int index, const std::string& reason, uint64_t written) {
    return kFailed +
           Format("ドライブ %c: に書き込んだデータをメディアへ書き出せませんでした\r\n", index, 0) +
           reason + "\r\n" + DriveLine(index, written);
}

std::string VerifyUnreadable(int index, uint64_t offset, const std::string& reason,
                             uint64_t written) {
    return kFailed +
           Format("ドライブ %c: の読み戻しがオフセット %llu バイトで失敗しました\r\n", index,
                  offset) +
           reason + "\r\n" + DriveLine(index, written);
}

std::string VerifyDiffers(int index, uint64_t offset, uint64_t written) {
    return kFailed +
           Format(
               "ドライブ %c: から読み戻したデータがイメージと異なります"
               "（最初の違いはオフセット %llu バイト）\r\n",
               index, offset) +
           DriveLine(index, written);
}

std::string NoMemory(int index) {
    return std::string(kFailed) + "転送用のメモリを確保できませんでした\r\n" + DriveLine(index, 0);
}

// Leaves out kFailed, as the stop was asked for, but still tells how far the drive was
// overwritten.
std::string Stopped(int index, uint64_t written) {
    return Format("ドライブ %c: のリカバリを中止しました\r\n", index, 0) +
           DriveLine(index, written);
}

std::string DidNotFit(int index, uint64_t leftOver, uint64_t written) {
    // Two calls, because Format takes one number each time.
    return Format("ドライブ %c: に収まらないイメージの残り %llu バイトは書き込まれませんでした",
                  index, leftOver) +
           "\r\n" +
           Format("（ドライブ %c: の先頭から %llu バイトを書き込みました）", index, written);
}

}  // namespace recoverytexts
