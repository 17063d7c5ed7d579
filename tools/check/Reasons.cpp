#include "Reasons.h"

#include "Words.h"

namespace checkrecord {

using namespace chess;

namespace {

// The letters that people write for the digit zero: O and o, Latin and Cyrillic.
bool IsZeroLike(char c) {
    constexpr auto kZeroLike = cp1251::Lit("0OoОо");
    return kZeroLike.view().find(c) != std::string_view::npos;
}

// Writes the reasons, "; " between them.
class ReasonList {
public:
    explicit ReasonList(std::ostream& o) : o_(o) {}
    std::ostream& Next() {
        if (any_) o_ << "; ";
        any_ = true;
        return o_;
    }

private:
    std::ostream& o_;
    bool any_ = false;
};

// Writes the reasons for a failed text that looks like castling; false,
// writing nothing, when it does not look like castling.
bool CastlingReasons(std::string_view t, std::ostream& o) {
    const std::size_t lead = t.find_first_not_of(' ');
    if (lead == std::string_view::npos) return false;
    const std::string_view s = t.substr(lead);
    if (s.size() < 3 || !IsZeroLike(s[0]) || s[1] != '-' || !IsZeroLike(s[2])) return false;
    const std::size_t n = s.size() >= kLongCastlingText.size() && s[3] == '-' && IsZeroLike(s[4])
                              ? kLongCastlingText.size()
                              : kShortCastlingText.size();
    std::size_t letter = n;
    for (std::size_t i = 0; i < n && letter == n; i += 2)
        if (s[i] != '0') letter = i;
    const std::string_view rest = s.substr(n);
    const std::size_t last = rest.find_last_not_of(' ');
    const std::string_view core =
        last == std::string_view::npos ? std::string_view() : rest.substr(0, last + 1);
    const bool badMark = core.size() == 1 && CastlingMark(core) == 0;
    if (letter == n && lead == 0 && !badMark && core.size() <= 1 && core.size() == rest.size())
        return false;
    ReasonList why(o);
    if (letter < n)
        why.Next() << "рокировка записана буквой " << Quoted{s.substr(letter, 1)}
                   << " вместо цифры 0";
    if (lead > 0) why.Next() << "пробел перед рокировкой";
    if (badMark) {
        std::ostream& w = why.Next()
                          << "недопустимый знак " << Quoted{core} << " после рокировки (допустимы ";
        for (std::size_t i = 0; i < kCastlingMarks.size; ++i)
            w << (i ? ", " : "") << cp1251::ToUtf8(kCastlingMarks.view().substr(i, 1));
        w << ")";
    } else if (core.size() > 1)
        why.Next() << "лишние символы " << Quoted{core} << " после рокировки";
    if (core.size() < rest.size()) why.Next() << "пробел после рокировки";
    return true;
}

} // namespace

bool BlankHidesPiece(std::string_view t) {
    std::size_t p = t.find_first_not_of(' ');
    return p != 0 && p != std::string_view::npos && IsPieceLetter(t[p]);
}

void Reasons(std::string_view t, int side, int separator, const DecodeResult& result,
             std::ostream& o) {
    if (CastlingReasons(t, o)) return;
    const uint16_t f = result.Faults;
    const std::size_t k = t.find('-');
    const char lost = static_cast<char>(separator);
    const bool lostFirst = side == 1 && separator >= 0 && separator != ' ';
    ReasonList why(o);
    if (lostFirst)
        why.Next() << "пропущен пробел после точки с запятой: ход черных потерял первый символ "
                   << Quoted{std::string_view(&lost, 1)};
    if (f & NoHyphen) why.Next() << "нет дефиса";
    if (f & HyphenFirst) why.Next() << "дефис стоит первым";
    if (f & ShortAfterHyphen) why.Next() << "после дефиса меньше двух символов";
    if (f & BadFromFile) {
        if (k >= 2)
            why.Next() << "неверная вертикаль начального поля " << Quoted{t.substr(k - 2, 1)}
                       << " (нужна буква a–h)";
        else if (!lostFirst)
            why.Next() << "нет вертикали начального поля (дефис на второй позиции)";
    }
    if (f & BadFromRank)
        why.Next() << "неверная горизонталь начального поля " << Quoted{t.substr(k - 1, 1)}
                   << " (нужна цифра 1–8)";
    if (f & BadToFile)
        why.Next() << "неверная вертикаль конечного поля " << Quoted{t.substr(k + 1, 1)}
                   << " (нужна буква a–h)";
    if (f & BadToRank)
        why.Next() << "неверная горизонталь конечного поля " << Quoted{t.substr(k + 2, 1)}
                   << " (нужна цифра 1–8)";
}

} // namespace checkrecord
