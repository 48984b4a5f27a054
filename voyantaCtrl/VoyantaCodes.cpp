#include "VoyantaCodes.h"

namespace VoyantaCodes {

namespace {

// Each family's codes: the value and its text, the one place either is named.
template <typename E>
struct Code {
    E value;
    const char* text;
};

const Code<MsgKind> kMsgKinds[] = {{MsgKind::Text, "1"}, {MsgKind::Voice, "2"}, {MsgKind::Picture, "3"}};
const Code<Direction> kDirections[] = {{Direction::Sent, "0"}, {Direction::Received, "1"}};
const Code<SendState> kSendStates[] = {{SendState::Delivered, "0"},
                                       {SendState::Sending, "1"},
                                       {SendState::Failed, "2"}};
const Code<ReadState> kReadStates[] = {{ReadState::Read, "0"}, {ReadState::Unread, "1"}};
const Code<UserType> kUserTypes[] = {{UserType::SectionHeader, "0"}, {UserType::Friend, "1"}, {UserType::Group, "3"}};
const Code<DisplayTime> kDisplayTimes[] = {{DisplayTime::Hidden, "0"}, {DisplayTime::Shown, "1"}};
const Code<LetterFlag> kLetterFlags[] = {{LetterFlag::NoLetter, "0"}, {LetterFlag::Letter, "1"}};
const Code<LogoutType> kLogoutTypes[] = {{LogoutType::Background, "0"},
                                         {LogoutType::Manual, "1"},
                                         {LogoutType::Automatic, "2"}};
const Code<BindAnswer> kBindAnswers[] = {{BindAnswer::Done, "1"}};
const Code<Placement> kPlacements[] = {{Placement::Placed, "1"},
                                       {Placement::Free, "Free"},
                                       {Placement::LookupFailed, "2"}};

template <typename E>
struct Codes {
    const Code<E>* first;
    const Code<E>* last;
};

template <typename E, size_t N>
Codes<E> codes(const Code<E> (&table)[N])
{
    return {table, table + N};
}

// The table of a family, chosen by the enum's type.
Codes<MsgKind> codesOf(MsgKind)
{
    return codes(kMsgKinds);
}
Codes<Direction> codesOf(Direction)
{
    return codes(kDirections);
}
Codes<SendState> codesOf(SendState)
{
    return codes(kSendStates);
}
Codes<ReadState> codesOf(ReadState)
{
    return codes(kReadStates);
}
Codes<UserType> codesOf(UserType)
{
    return codes(kUserTypes);
}
Codes<DisplayTime> codesOf(DisplayTime)
{
    return codes(kDisplayTimes);
}
Codes<LetterFlag> codesOf(LetterFlag)
{
    return codes(kLetterFlags);
}
Codes<LogoutType> codesOf(LogoutType)
{
    return codes(kLogoutTypes);
}
Codes<BindAnswer> codesOf(BindAnswer)
{
    return codes(kBindAnswers);
}
Codes<Placement> codesOf(Placement)
{
    return codes(kPlacements);
}

} // namespace

template <typename E>
E decode(const QString& text)
{
    // Exact: the whole text, every character (a NUL or a space included).
    const Codes<E> family = codesOf(E::Unknown);
    for (const Code<E>* code = family.first; code != family.last; ++code) {
        if (text == QLatin1String(code->text))
            return code->value;
    }
    return E::Unknown;
}

template <typename E>
QString encode(E value)
{
    const Codes<E> family = codesOf(value);
    for (const Code<E>* code = family.first; code != family.last; ++code) {
        if (code->value == value)
            return QString::fromLatin1(code->text);
    }
    return QString("");
}

#define VOYANTA_CODE_FAMILY(E) \
    template E decode<E>(const QString& text); \
    template QString encode<E>(E value);

VOYANTA_CODE_FAMILY(MsgKind)
VOYANTA_CODE_FAMILY(Direction)
VOYANTA_CODE_FAMILY(SendState)
VOYANTA_CODE_FAMILY(ReadState)
VOYANTA_CODE_FAMILY(UserType)
VOYANTA_CODE_FAMILY(DisplayTime)
VOYANTA_CODE_FAMILY(LetterFlag)
VOYANTA_CODE_FAMILY(LogoutType)
VOYANTA_CODE_FAMILY(BindAnswer)
VOYANTA_CODE_FAMILY(Placement)

#undef VOYANTA_CODE_FAMILY

ReadState decodeUnreadMark(const QString& cell)
{
    return decode<ReadState>(cell) == ReadState::Read ? ReadState::Read : ReadState::Unread;
}

DisplayTime displayTimeOf(bool shown)
{
    return shown ? DisplayTime::Shown : DisplayTime::Hidden;
}

} // namespace VoyantaCodes
