// Verifies one detached signature with the signing library and does nothing else: no store is
// opened and no other call comes first, as in a program that only checks signatures.
// Usage: sealverify <signature> <data>; prints the signers' hashes, exit 0 when valid.
#include "sealkit.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

static bool readAll(const char* path, std::vector<unsigned char>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

int main(int argc, char** argv)
{
    std::vector<unsigned char> signature;
    std::vector<unsigned char> data;
    if (argc != 3 || !readAll(argv[1], signature) || !readAll(argv[2], data))
        return 2;
    MYCERTINFO** signers = nullptr;
    int count = 0;
    if (!MyVerifyDetachedMessageSignature(signature.data(), static_cast<int64_t>(signature.size()),
            data.empty() ? nullptr : data.data(), static_cast<int64_t>(data.size()), &signers, &count))
        return 1;
    for (int i = 0; i < count; ++i) {
        for (unsigned char byte : signers[i]->hash)
            std::printf("%02x", byte);
        std::printf("\n");
    }
    return 0;
}
