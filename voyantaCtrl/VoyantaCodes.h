// The codes that tables, push records and answers carry as short texts, one
// enum per family. Each family has one decode and one encode:
//
//   decode<E>(text)  the enum of a text exactly as stored or sent; any other
//                    text ("", " 1", "01", "1" with a NUL after it, a count,
//                    ...) is E::Unknown. No trimming, no number parsing.
//   encode(value)    the text stored or sent for it; E::Unknown gives "".
//
// Rows, records and answers are decoded where they are read and encoded
// where they are written; the code in between compares enums. The item
// properties QML reads keep their texts: they are encoded when set.
#pragma once

#include <QString>

namespace VoyantaCodes {

// Kind of a chat message (msgListTable.type, Msg_Type, the forwarding
// type): "1" text, "2" voice clip, "3" picture.
enum class MsgKind { Unknown, Text, Voice, Picture };

// Direction of a chat message (msgListTable.flag, SndOrRcv): "0" sent by
// us, "1" received. Only "0" is ours: every other text counts as not ours.
enum class Direction { Unknown, Sent, Received };

// Send state (msgListTable.status, SendStatus): "0" delivered (also every
// received message), "1" sending, "2" failed.
enum class SendState { Unknown, Delivered, Sending, Failed };

// Read state (msgListTable.unread, Unread): "0" read, "1" unread.
enum class ReadState { Unknown, Read, Unread };

// Type of a conversation partner (iconListTable.usertype, character 14 of a
// message key, the open conversation's type, User_Type): "1" friend, "3"
// group; "0" marks the section headers of the directory list.
enum class UserType { Unknown, SectionHeader, Friend, Group };

// Time stamp above a message (msgListTable.displaytime, Displaytime): "0"
// none, "1" shown.
enum class DisplayTime { Unknown, Hidden, Shown };

// First letter of a pinyin (isletter of iconListTable and contactsListTable):
// "0" not a Latin letter, "1" a Latin letter.
enum class LetterFlag { Unknown, NoLetter, Letter };

// Type in a logout answer ("logout success:<type>"): "0" the background VIN
// login, "1" a manual login, "2" an automatic login.
enum class LogoutType { Unknown, Background, Manual, Automatic };

// Result text of a bind or unbind answer: "1" done; any other text refuses.
enum class BindAnswer { Unknown, Done };

// Where listUpdate put a received message: "1" in a list on screen, "Free"
// in none, "2" the directory look-up failed.
enum class Placement { Unknown, Placed, Free, LookupFailed };

// Defined for each family above (VoyantaCodes.cpp). Hidden as the
// plug-in's own functions are: GCC exports the explicit instantiations of
// these templates otherwise, whatever the build's default visibility.
template <typename E>
__attribute__((visibility("hidden"))) E decode(const QString& text);
template <typename E>
__attribute__((visibility("hidden"))) QString encode(E value);

// The conversation list's unread cell (a flag or a count, NULL for none):
// "0" is read, every other text, the empty one included, unread.
ReadState decodeUnreadMark(const QString& cell);

// The flag of the 300-second rules (1 or 0) as its code.
DisplayTime displayTimeOf(bool shown);

} // namespace VoyantaCodes
