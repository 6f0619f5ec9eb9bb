// A second process for the parameter-file tests: reads one command a line on
// standard input and answers one line on standard output.
//   write ROUNDS SIZE BYTE PATH -> ok | failed   (WriteAll of SIZE bytes of
//                                  BYTE to PATH, ROUNDS times over)
//   exit (or end of input)      -> ends the process
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "containers/files/file_io.h"

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string command;
    in >> command;
    if (command == "exit") break;
    std::string answer = "unknown";
    if (command == "write") {
      uint32_t rounds = 0;
      uint32_t size = 0;
      unsigned byte = 0;
      std::string path;
      in >> rounds >> size >> byte;
      std::getline(in >> std::ws, path);
      const std::vector<uint8_t> content(size, static_cast<uint8_t>(byte));
      answer = "ok";
      for (uint32_t round = 0; round < rounds; ++round) {
        if (!WriteAll(path.c_str(), content.data(), size)) answer = "failed";
      }
    }
    std::cout << answer << std::endl;
  }
  return 0;
}
