#pragma once
// The readers of outside bytes, one entry point each, shared by the libFuzzer executables
// (scripts/fuzz) and the ordinary tests, which replay the inputs that once broke them.
//
//   frame   a received frame: 4-byte length word, then the payload (inflated when bit 30 is
//           set), split into packet head and protocol-buffer body, handed to its message
//   config  a configuration table, by rows and as a kept table
//   typed   the window-configuration list reader
//   asset   an asset file form: the first byte picks the form (byte % 11 over .prefab .scene
//           .png .tex .sprite .atlas .audio .anim .mat .manifest .txt), the rest is the file
//   bundle  a bundle file, every asset made (taken when all of them are)
//   format  a composite format text over one argument of every kind
//   join    the checked path join: base, a zero byte, then the name
//   pb      a message for the Lua module pb's decode (a schema with every kind of field)
//   sproto  a message for sproto.core's decode, as it is and after its unpack
//   protobuf  a message for protobuf.c's reader, every field then read
//   launch  a launch file: the first byte picks it (byte % 5 over package.json group.json
//           server_list.json notice.json debug.json), the rest is the file, read and queried
//   client  the downloaded client configuration: the first byte's low bit clear has the rest
//           read as the bundle file ("client.json.bytes" inside), set as that text alone
//   files   files.txt and its signature: the first byte's low bit has the list signed with the
//           harness's key, else the bytes after the list's zero byte are its signature; then
//           the list is read as the update reads it
//   chat    a chat history file (UTF-8, or UTF-16 after its byte-order mark)
//   markup  a rich text: its links, quad and colour tags, and the same as player text
//   words   the bad-word filter: words one per line, a zero byte, then the text, checked
//           against a plain search
//   login   a message to the login and session receivers: the first byte picks the message
//           (byte % the handled ids), the rest is its body
//
// Each answers whether the input was taken (something made); a refused input returns false.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace fuzz {

using Target = bool (*)(const uint8_t* data, size_t size);

// The target of that name, or nothing.
Target Find(std::string_view name);

}  // namespace fuzz
