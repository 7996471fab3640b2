// The group's members and their tokens. A token is 32 bytes from the system's random source,
// shown once as 43 characters of URL-safe base 64; the database keeps only its BLAKE2b hash.
// A token presented is hashed and compared with every member's hash in constant time, so the
// answer takes as long for a wrong token as for a right one and says nothing about which part
// was wrong. The commands that add and remove members work on the data folder directly.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/storage.h"

namespace corvo::board {

constexpr std::size_t kTokenBytes = 32;  // 256 random bits
constexpr std::size_t kMaxMemberNameBytes = 64;
// A longer Authorization value is no token of ours: it is refused without hashing.
constexpr std::size_t kMaxTokenTextBytes = 128;

struct Member {
    std::string name;
    int64_t createdMs = 0;
};

// Whether the name is one a member can have: 1 to 64 letters, digits, '.', '_' or '-', not
// starting with '-' (so it never reads as an option).
bool IsMemberName(std::string_view name);

// Adds the member and gives the new token in `token`: an empty text, or why it failed (a name
// taken, a name not allowed, the database).
std::string AddMember(Storage& storage, std::string_view name, std::string& token);

// The members in name order.
std::string ListMembers(Storage& storage, std::vector<Member>& out);

// Removes the member; its token stops working with the next request. `removed` says whether
// there was one of that name.
std::string RemoveMember(Storage& storage, std::string_view name, bool& removed);

// The member whose token this is, if any.
std::optional<std::string> MemberOfToken(Storage& storage, std::string_view token);

}  // namespace corvo::board
