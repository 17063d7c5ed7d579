#include "Cli.h"

#include "Check.h"
#include "Findings.h"
#include "PgnCheck.h"
#include "Render.h"

#include "Arguments.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <ostream>
#include <string_view>

namespace render {

namespace {

constexpr const char* kName = "chessreplay-render";
constexpr int kMinSpeed = 1, kMaxSpeed = 1000; // the window's speed field

constexpr const char* kSynopsis =
    "Использование: chessreplay-render ЗАПИСЬ -o ФАЙЛ.gif [--speed N] [--pictures ПАПКА]\n"
    "               chessreplay-render ЗАПИСЬ --at K -o ФАЙЛ.png [--pictures ПАПКА]\n"
    "               chessreplay-render ФАЙЛ.pgn [--game N] -o ФАЙЛ.gif|ФАЙЛ.png [...]\n";

void Help(std::ostream& o) {
    o << "ИМЯ\n"
         "    chessreplay-render — партия из записи в виде анимации GIF или картинки позиции "
         "PNG\n\n"
         "СИНТАКСИС\n"
         "    chessreplay-render ЗАПИСЬ -o ФАЙЛ.gif [--speed N] [--pictures ПАПКА]\n"
         "    chessreplay-render ЗАПИСЬ --at K -o ФАЙЛ.png [--pictures ПАПКА]\n"
         "    chessreplay-render ФАЙЛ.pgn [--game N] -o ФАЙЛ.gif|ФАЙЛ.png [--at K] [...]\n\n"
         "ОПИСАНИЕ\n"
         "    Читает запись партии так же, как chessreplay, и воспроизводит ее по правилам\n"
         "    программы, без окна. Анимация показывает доску так, как ее рисует окно при\n"
         "    автоматическом воспроизведении: начальная позиция держится секунду, затем\n"
         "    каждую секунду — полуход: 25 кадров движения фигуры и позиция после него до\n"
         "    конца секунды (если движение дольше секунды, следующий полуход идет сразу\n"
         "    за ним). Последняя позиция держится три секунды, затем анимация начинается\n"
         "    снова.\n"
         "    Воспроизведение останавливается в конце записи, на пустом полуходе (как в\n"
         "    окне) или перед полуходом с неверно указанной фигурой; об этом сообщается\n"
         "    словами chessreplay-check в стандартный поток ошибок.\n"
         "    Вместо записи можно дать файл PGN (ФАЙЛ.pgn или текст, который начинается\n"
         "    с тега \"[\"): его партия воспроизводится так же, рокировка и превращение —\n"
         "    как в шахматах.\n\n"
         "ПАРАМЕТРЫ\n"
         "    -o ФАЙЛ\n"
         "        Куда записать результат; формат задается окончанием: ФАЙЛ.gif — анимация,\n"
         "        ФАЙЛ.png — картинка позиции (нужен --at). -o - пишет в стандартный вывод\n"
         "        (GIF, с --at — PNG), если он не терминал.\n"
         "    --speed N\n"
         "        Скорость движения фигуры, как в окне: от 1 до 1000, по умолчанию 50. Кадр\n"
         "        длится 1000/N мс; в GIF время идет сотыми долями секунды, а кадр короче\n"
         "        2 сотых браузеры показывают по 10 сотых. Поэтому со скорости 52 (кадр\n"
         "        19 мс) часть кадров пропускается, и движение длится столько же, сколько\n"
         "        в окне (при 1000 фигура перескакивает).\n"
         "    --at K\n"
         "        Вместо анимации — доска после K полуходов, 0 — начальная позиция.\n"
         "    --game N\n"
         "        Какую партию файла PGN показать, с 1; по умолчанию первую.\n"
         "    --pictures ПАПКА\n"
         "        Откуда брать 19 картинок доски и фигур. Без него — из папки данных\n"
         "        установленной программы (../share/chessreplay рядом с командой), а если\n"
         "        ее нет — из рабочей папки.\n"
         "    -h, --help\n"
         "        Эта справка.\n"
         "    --version\n"
         "        Версия программы.\n\n"
         "ЦВЕТА\n"
         "    Если цвета всех кадров умещаются в 256, GIF повторяет каждый пиксель точно.\n"
         "    Иначе кадр, чьи цвета умещаются в 256, получает свою точную таблицу цветов,\n"
         "    а остальные сводятся к общей таблице из 255 цветов (GifQuantizeBuffer из\n"
         "    giflib); об этом сообщается в стандартный поток ошибок.\n\n"
         "КОДЫ ВЫХОДА\n"
         "    0  запись воспроизведена до конца (с --at: картинка записана);\n"
         "    1  воспроизведение остановилось на неверно указанной фигуре, GIF записан\n"
         "       до нее;\n"
         "    2  запись не читается или не расшифровывается (в файле PGN: партии нет или\n"
         "       в ней неверный ход — с номером партии, строкой и столбцом), картинки не\n"
         "       загружаются,\n"
         "       неверные параметры, позиции K нет, результат не записывается или анимация\n"
         "       слишком велика (ее кадры заняли бы больше 256 МБ памяти; у партии из\n"
         "       40 ходов — около 12 МБ).\n";
}

int UsageError(std::ostream& err, const std::string& what) {
    return cli::UsageError(err, kName, what, kSynopsis);
}

std::optional<int64_t> Number(std::string_view s) {
    int64_t v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return v;
}

struct Options {
    std::string Record, Output, Pictures;
    int Speed = kDefaultSpeed;
    std::optional<int64_t> At;
    int Game = 0; // of a PGN file; 0: not given
};

constexpr std::string_view kStandardOutput = "-";

// The format follows the name: .gif an animation, .png a position (--at). What to
// write instead when they do not agree; empty when they do.
std::string FormatMistake(const Options& o, bool outIsTerminal) {
    const char* what = o.At ? "-o ФАЙЛ.png" : "-o ФАЙЛ.gif";
    if (o.Output == kStandardOutput)
        return outIsTerminal ? std::string("стандартный вывод — терминал, а картинка — не текст: "
                                           "перенаправьте его в файл (-o - > ФАЙЛ) или "
                                           "укажите ") +
                                   what
                             : std::string();
    std::string ending = std::filesystem::path(o.Output).extension().string();
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ending == ".gif" && o.At)
        return "с --at получается картинка PNG: -o ФАЙЛ.png (анимация GIF — без --at)";
    if (ending == ".png" && !o.At)
        return "PNG — картинка одной позиции: добавьте --at K; анимация — -o ФАЙЛ.gif";
    if (ending != ".gif" && ending != ".png")
        return "формат задается окончанием имени: -o ФАЙЛ.gif — анимация, --at K -o ФАЙЛ.png — "
               "позиция, а не \"" +
               o.Output + "\"";
    return {};
}

// To the file, or to out for "-o -".
bool WriteOutput(const std::string& path, std::string_view bytes, std::ostream& out,
                 std::ostream& err) {
    if (path == kStandardOutput) {
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return true; // a failed write is told when standard output is flushed
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    bool ok = f && std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    const int error = errno;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok)
        err << kName << ": не удается записать файл " << path << ": "
            << std::strerror(ok ? errno : error) << '\n';
    return ok;
}

const char* FolderNote(const Options& o, const std::string& folder) {
    if (!o.Pictures.empty()) return "картинки читаются из папки, указанной в --pictures: ";
    if (!folder.empty()) return "картинки читаются из папки данных программы: ";
    return "картинки читаются из рабочей папки";
}

} // namespace

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
        const Surroundings& around) {
    std::optional<std::string> output, chosenFolder, speed, at, game;
    cli::Parser p;
    p.Value("-o", output);
    p.Value("--game", game);
    p.Value("--speed", speed);
    p.Value("--at", at);
    p.Value("--pictures", chosenFolder);
    const bool parsed = p.Parse(args);
    if (p.Help) {
        Help(out);
        return 0;
    }
    if (p.Version) {
        out << cli::VersionText(kName);
        return 0;
    }
    if (!parsed) return UsageError(err, p.Mistake);
    Options o;
    o.Pictures = chosenFolder.value_or("");
    if (speed) {
        const auto n = Number(*speed);
        if (!n || *n < kMinSpeed || *n > kMaxSpeed)
            return UsageError(err, "скорость --speed — целое число от 1 до 1000, а не \"" + *speed +
                                       "\"");
        o.Speed = static_cast<int>(*n);
    }
    if (at) {
        const auto n = Number(*at);
        if (!n || *n < 0)
            return UsageError(err, "--at — число полуходов от 0, а не \"" + *at + "\"");
        o.At = *n;
    }
    if (game) {
        const auto n = Number(*game);
        if (!n || *n < 1 || *n > std::numeric_limits<int>::max())
            return UsageError(err, "--game — номер партии от 1, а не \"" + *game + "\"");
        o.Game = static_cast<int>(*n);
    }
    if (p.Operands.empty()) return UsageError(err, "не указан файл записи партии");
    if (p.Operands.size() > 1) return UsageError(err, "лишний аргумент " + p.Operands[1]);
    o.Record = p.Operands.front();
    if (!output) return UsageError(err, "не указан выходной файл (-o ФАЙЛ)");
    o.Output = *output;
    if (o.At && speed)
        return UsageError(err, "--speed задает скорость анимации, с --at он не нужен");
    if (const std::string wrong = FormatMistake(o, around.OutIsTerminal); !wrong.empty())
        return UsageError(err, wrong);

    std::string bytes;
    if (!checkrecord::ReadRecordFile(o.Record, bytes, err)) return 2;
    chess::TGameState g;
    if (checkrecord::IsPgn(o.Record, bytes)) {
        if (!checkrecord::LoadPgnGame(o.Record, bytes, o.Game > 0 ? o.Game : 1, g, err)) return 2;
    } else if (o.Game > 0) {
        return UsageError(err,
                          "--game выбирает партию файла PGN, а " + o.Record + " — запись партии");
    } else if (!DecodeRecord(bytes, g)) {
        err << checkrecord::Diagnose(o.Record, bytes).Lines;
        return 2;
    }
    view::TPictureSet pictures;
    const std::string folder = PictureFolder(o.Pictures, around.InstalledPictures);
    try {
        LoadPictures(pictures, folder);
    } catch (const platform::Exception& e) {
        err << kName << ": " << e.what() << '\n'
            << kName << ": примечание: " << FolderNote(o, folder) << folder << '\n';
        return 2;
    }
    // Where the replay stopped early, in the checker's words; an empty
    // half-move after which nothing follows is the record's end.
    const auto tellStop = [&](const ReplayEnd& end) {
        if (end.How == Stop::End) return;
        const checkrecord::Findings f = checkrecord::Diagnose(o.Record, bytes);
        if (end.How == Stop::WrongPiece || !f.Result.ReachesEnd) err << f.Lines;
    };

    if (o.At) {
        const ReplayEnd end = Replay(g, *o.At);
        if (end.Played < *o.At) {
            err << kName << ": --at " << *o.At
                << ": такой позиции нет, воспроизведение доходит до --at " << end.Played << '\n';
            tellStop(end);
            return 2;
        }
        const std::string png = EncodePng(*DrawPosition(g, pictures));
        if (png.empty()) {
            err << kName << ": не удается закодировать PNG\n";
            return 2;
        }
        return WriteOutput(o.Output, png, out, err) ? 0 : 2;
    }

    Animation a;
    try {
        a = RenderGif(g, pictures, o.Speed, around.MaxStoredPixels);
    } catch (const TooLarge&) {
        err << kName << ": анимация слишком велика: ее кадры заняли бы больше "
            << around.MaxStoredPixels * 4 / (1 << 20) << " МБ памяти (у партии из 40 ходов — около "
            << "12 МБ); файл " << o.Output << " не записан. Позицию после любого полухода "
            << "можно сохранить в PNG: --at K\n";
        return 2;
    }
    if (a.QuantizedFrames > 0)
        err << kName << ": в кадрах больше 256 цветов; приблизительные цвета (таблица из 255 "
            << "цветов, GifQuantizeBuffer из giflib) в кадрах: " << a.QuantizedFrames << " из "
            << a.Frames << '\n';
    if (!WriteOutput(o.Output, a.Gif, out, err)) return 2;
    tellStop(a.End);
    return a.End.How == Stop::WrongPiece ? 1 : 0;
}

} // namespace render
