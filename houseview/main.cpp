// houseview: shows a house of round logs from a .TBB file in an OpenGL window.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "houseview/console_dialog.h"
#include "houseview/file_out.h"
#include "houseview/picture_size.h"
#include "houseview/tbb_file.h"
#include "houseview/viewer_window.h"

namespace {

const char* kUsage =
    "Использование:\n"
    "  houseview                     диалог в консоли, затем окно с моделью дома\n"
    "  houseview --render ФАЙЛ.TBB --out КАРТИНКА.png [--size ШxВ]\n"
    "                                нарисовать модель в файл PNG без окна (по умолчанию 640x480)\n"
    "  houseview --help | --version\n";

int usageError(const std::string& text) {
  std::fprintf(stderr, "houseview: %s\n%s", text.c_str(), kUsage);
  return EXIT_USAGE;
}

}  // namespace

int main(int argc, char** argv) {
  // A reader of the picture or of the dialogue that leaves early is an
  // output error, not the end of the program by SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  std::string renderFile, outFile;
  int width = 640, height = 480;
  bool render = false, haveOut = false, haveSize = false;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "--version") {
      std::puts("houseview 2.1");
      return 0;
    }
    if ((a == "--render" || a == "--out" || a == "--size") && i + 1 >= argc)
      return usageError("после " + a + " нужно значение");
    if (a == "--render" || a == "--out" || a == "--size") {
      // "--out --size" is a forgotten value, not a file to be called "--size".
      const std::string value = argv[i + 1];
      if (value.size() > 1 && value[0] == '-')
        return usageError("option " + a + " needs a value, not the option " + printableName(value));
      if ((a == "--render" && render) || (a == "--out" && haveOut) || (a == "--size" && haveSize))
        return usageError("option " + a + " given twice");
    }
    if (a == "--render") {
      render = true;
      renderFile = argv[++i];
    } else if (a == "--out") {
      haveOut = true;
      outFile = argv[++i];
    } else if (a == "--size") {
      haveSize = true;
      bool tooLarge = false;
      if (!parsePictureSize(argv[++i], width, height, tooLarge))
        return usageError(tooLarge ? "размер «" + printableName(argv[i]) + "» слишком велик: каждая сторона не более " +
                                         std::to_string(kMaxPictureSide)
                                   : "размер «" + printableName(argv[i]) + "» не вида ШxВ (например 800x600)");
    } else {
      return usageError("неизвестный параметр «" + printableName(a) + "»");
    }
  }
  if (render != haveOut) return usageError(render ? "не задан --out" : "--out без --render");
  if (haveSize && !render) return usageError("--size только вместе с --render");
  if (render) {
    // The picture must never take the place of the model it shows (by any
    // name: a link, a second hard link).
    if (sameTarget(resolveModelPath(renderFile), outFile)) {
      std::fprintf(stderr, "houseview: --out %s — это сам файл модели; картинка не записана\n",
                   printableName(outFile).c_str());
      return EXIT_USAGE;
    }
    return renderToPng(renderFile, outFile, width, height);
  }

  std::string modelFile;
  const NameAnswer answer = runDialogue(std::cin, std::cout, ".", modelFile);
  if (answer != NameAnswer::given) {
    std::cout << std::endl;
    if (answer == NameAnswer::ended) std::fprintf(stderr, "houseview: имя файла не введено\n");
    else std::fprintf(stderr, "houseview: the answer is 64 KiB long or longer: no file has such a name\n");
    return EXIT_USAGE;
  }
  int code = runViewer(modelFile);
  // ".TBB" is always appended: a name typed with it is then not found.
  if (code == EXIT_MODEL_ERROR && modelFile.size() >= 8 &&
      foldCase(modelFile.substr(modelFile.size() - 8)) == ".tbb.tbb" &&
      ::access(resolveModelPath(modelFile).c_str(), F_OK) != 0)
    std::fprintf(stderr, "houseview: имя файла вводится без расширения: %s\n",
                 printableName(modelFile.substr(0, modelFile.size() - 8)).c_str());
  return code;
}
