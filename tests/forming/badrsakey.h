#pragma once

#include "certfactory.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <QFile>
#include <QString>
#include <QTest>

#include <memory>
#include <vector>

// RSA key files whose public half is the certificate's and whose numbers agree with each other
// (n = p·q, d·e ≡ 1 mod lcm(p−1, q−1), the CRT values derived from them), yet whose signatures
// no receiver accepts, or that the signer refuses: written by the BIGNUM API, as a broken tool
// would write them.
namespace BadRsaKey {

enum Kind {
    Sound, // the key the certificate was made over, as it is
    CompositeFirstPrime, // a modulus of three primes written as p = p1·p2, q = p3
    CompositeSecondPrime, // the same as p = p1, q = p2·p3
    UnreducedCoefficient, // a sound key with qInv + p in place of qInv
    // Three primes as p = p1·p2, q = p3, the private exponent right modulo every prime but
    // for one square class of p1: about one signature in two is right.
    SomeMessages,
};

struct Free
{
    void operator()(BIGNUM* p) const { BN_clear_free(p); }
    void operator()(BN_CTX* p) const { BN_CTX_free(p); }
    void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
    void operator()(EVP_PKEY_CTX* p) const { EVP_PKEY_CTX_free(p); }
    void operator()(OSSL_PARAM_BLD* p) const { OSSL_PARAM_BLD_free(p); }
    void operator()(OSSL_PARAM* p) const { OSSL_PARAM_free(p); }
    void operator()(BIO* p) const { BIO_free(p); }
};
template <typename T> using Ptr = std::unique_ptr<T, Free>;
using Bn = Ptr<BIGNUM>;

inline Bn part(const EVP_PKEY* key, const char* name)
{
    BIGNUM* value = nullptr;
    return Bn(EVP_PKEY_get_bn_param(key, name, &value) == 1 ? value : nullptr);
}

inline Ptr<EVP_PKEY> generate(int primes)
{
    Ptr<EVP_PKEY_CTX> ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!ctx || EVP_PKEY_keygen_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), 2048) != 1
        || EVP_PKEY_CTX_set_rsa_keygen_primes(ctx.get(), primes) != 1 || EVP_PKEY_keygen(ctx.get(), &key) != 1)
        return nullptr;
    return Ptr<EVP_PKEY>(key);
}

inline bool writeKey(const EVP_PKEY* key, const QString& path)
{
    Ptr<BIO> bio(BIO_new_file(QFile::encodeName(path).constData(), "w"));
    const bool written = bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    bio.reset();
    return written && QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A two-prime key of n, e and d with the given p and q, the CRT values derived from them as a
// tool that trusts p and q would. With `coefficient`, that in place of q⁻¹ mod p.
inline Ptr<EVP_PKEY> keyOf(const BIGNUM* n, const BIGNUM* e, const BIGNUM* d, const BIGNUM* p, const BIGNUM* q,
    const BIGNUM* coefficient = nullptr)
{
    Ptr<BN_CTX> ctx(BN_CTX_new());
    Bn p1(BN_new()), q1(BN_new()), dp(BN_new()), dq(BN_new()), qinv(BN_new());
    BN_CTX* c = ctx.get();
    const bool derived = ctx && BN_sub(p1.get(), p, BN_value_one()) && BN_sub(q1.get(), q, BN_value_one())
        && BN_mod(dp.get(), d, p1.get(), c) && BN_mod(dq.get(), d, q1.get(), c)
        && (coefficient ? BN_copy(qinv.get(), coefficient) != nullptr : BN_mod_inverse(qinv.get(), q, p, c) != nullptr);
    if (!derived) {
        ERR_clear_error();
        return nullptr;
    }
    Ptr<OSSL_PARAM_BLD> build(OSSL_PARAM_BLD_new());
    const bool built = build && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, n)
        && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, e)
        && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_D, d)
        && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, p)
        && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, q)
        && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dp.get())
        && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dq.get())
        && OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv.get());
    Ptr<OSSL_PARAM> params(built ? OSSL_PARAM_BLD_to_param(build.get()) : nullptr);
    Ptr<EVP_PKEY_CTX> from(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !from || EVP_PKEY_fromdata_init(from.get()) != 1
        || EVP_PKEY_fromdata(from.get(), &key, EVP_PKEY_KEYPAIR, params.get()) != 1)
        key = nullptr;
    ERR_clear_error();
    return Ptr<EVP_PKEY>(key);
}

// A two-prime key of n and e with the given p and q; d is derived from them as a tool that
// trusts p and q would, d·e ≡ 1 mod lcm(p−1, q−1). `coefficient` as for keyOf.
inline Ptr<EVP_PKEY> twoPrimeKey(
    const BIGNUM* n, const BIGNUM* e, const BIGNUM* p, const BIGNUM* q, const BIGNUM* coefficient = nullptr)
{
    Ptr<BN_CTX> ctx(BN_CTX_new());
    Bn p1(BN_new()), q1(BN_new()), gcd(BN_new()), lambda(BN_new()), d(BN_new());
    BN_CTX* c = ctx.get();
    const bool derived = ctx && BN_sub(p1.get(), p, BN_value_one()) && BN_sub(q1.get(), q, BN_value_one())
        && BN_gcd(gcd.get(), p1.get(), q1.get(), c) && BN_mul(lambda.get(), p1.get(), q1.get(), c)
        && BN_div(lambda.get(), nullptr, lambda.get(), gcd.get(), c) && BN_mod_inverse(d.get(), e, lambda.get(), c);
    if (!derived) {
        ERR_clear_error();
        return nullptr;
    }
    return keyOf(n, e, d.get(), p, q, coefficient);
}

// The number of factors 2 in p − 1, for an odd p.
inline int twos(const BIGNUM* p)
{
    int v = 1;
    while (v < BN_num_bits(p) && !BN_is_bit_set(p, v))
        ++v;
    return v;
}

// The index of the prime whose p − 1 holds more factors 2 than the others' do, or -1.
inline int primeOfMostTwos(const std::vector<Bn>& primes)
{
    int best = -1;
    bool tie = false;
    for (size_t i = 0; i < primes.size(); ++i) {
        if (best < 0 || twos(primes[i].get()) > twos(primes[size_t(best)].get())) {
            best = int(i);
            tie = false;
        } else if (twos(primes[i].get()) == twos(primes[size_t(best)].get())) {
            tie = true;
        }
    }
    return tie ? -1 : best;
}

// The key of three primes written as p = p1·p2, q = p3, p1 the prime of most factors 2 in
// p1 − 1. Its d satisfies d·e ≡ 1 modulo p − 1, q − 1, p2 − 1 and (p1 − 1)/2, but not modulo
// p1 − 1: so m^(d·e) ≡ m·(m | p1), right for the squares mod p1 alone. Every relation the
// key file states holds, and its modulus is the certificate's.
inline Ptr<EVP_PKEY> someMessagesKey(const BIGNUM* n, const BIGNUM* e, const std::vector<Bn>& primes)
{
    const int wrong = primeOfMostTwos(primes);
    if (wrong < 0)
        return nullptr;
    const BIGNUM* p1 = primes[size_t(wrong)].get();
    const BIGNUM* p2 = primes[size_t((wrong + 1) % 3)].get();
    const BIGNUM* q = primes[size_t((wrong + 2) % 3)].get();
    Ptr<BN_CTX> ctx(BN_CTX_new());
    BN_CTX* c = ctx.get();
    Bn p(BN_new()), lambda(BN_new()), d(BN_new()), de(BN_new()), m(BN_new()), half(BN_new());
    const auto lcmWith = [&](const BIGNUM* value) {
        Bn gcd(BN_new()), product(BN_new());
        return gcd && product && BN_gcd(gcd.get(), lambda.get(), value, c)
            && BN_mul(product.get(), lambda.get(), value, c)
            && BN_div(lambda.get(), nullptr, product.get(), gcd.get(), c);
    };
    const auto lessOne = [&](const BIGNUM* value) {
        BN_copy(m.get(), value);
        BN_sub_word(m.get(), 1);
        return m.get();
    };
    bool made = ctx && BN_mul(p.get(), p1, p2, c) && BN_copy(lambda.get(), lessOne(p.get())) && lcmWith(lessOne(q))
        && lcmWith(lessOne(p2)) && BN_rshift1(half.get(), lessOne(p1)) && lcmWith(half.get())
        && BN_mod_inverse(d.get(), e, lambda.get(), c);
    // d and d + λ differ by (p1 − 1)/2 times e modulo p1 − 1: one of them is wrong in one class.
    made = made && BN_mod_mul(de.get(), d.get(), e, lessOne(p1), c);
    if (made && BN_is_one(de.get()))
        made = BN_add(d.get(), d.get(), lambda.get()) && BN_mod_mul(de.get(), d.get(), e, lessOne(p1), c);
    if (!made || BN_is_one(de.get())) {
        ERR_clear_error();
        return nullptr;
    }
    return keyOf(n, e, d.get(), p.get(), q);
}

// The key of that kind at keyPath (PKCS#8 PEM, mode 600) and a self-signed certificate of the
// subject over its modulus at certPath, made by openssl over the sound key it came from.
inline bool makeIdentity(Kind kind, const QString& subject, const QString& keyPath, const QString& certPath)
{
    const bool threePrimes = kind == CompositeFirstPrime || kind == CompositeSecondPrime || kind == SomeMessages;
    // e may share a factor with p−1 or q−1 of the key as written, or no prime of the three
    // stand out by its factors 2: another modulus is taken then.
    for (int attempt = 0; attempt < 32; ++attempt) {
        const Ptr<EVP_PKEY> sound = generate(threePrimes ? 3 : 2);
        if (!sound)
            return false;
        if (kind == SomeMessages) {
            std::vector<Bn> primes;
            for (const char* name :
                { OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2, OSSL_PKEY_PARAM_RSA_FACTOR3 })
                primes.push_back(part(sound.get(), name));
            if (!primes[0] || !primes[1] || !primes[2] || primeOfMostTwos(primes) < 0)
                continue;
        }
        const QString soundPath = keyPath + QStringLiteral(".sound");
        const bool made
            = writeKey(sound.get(), soundPath) && CertFactory::makeCertificate("rsa", subject, soundPath, certPath);
        QFile::remove(soundPath);
        if (!made)
            return false;
        if (kind == Sound)
            return writeKey(sound.get(), keyPath);
        const Bn n = part(sound.get(), OSSL_PKEY_PARAM_RSA_N);
        const Bn e = part(sound.get(), OSSL_PKEY_PARAM_RSA_E);
        std::vector<Bn> primes;
        for (const char* name :
            { OSSL_PKEY_PARAM_RSA_FACTOR1, OSSL_PKEY_PARAM_RSA_FACTOR2, OSSL_PKEY_PARAM_RSA_FACTOR3 }) {
            if (Bn prime = part(sound.get(), name))
                primes.push_back(std::move(prime));
        }
        ERR_clear_error();
        if (!n || !e || primes.size() != (threePrimes ? 3u : 2u))
            return false;
        Ptr<BN_CTX> ctx(BN_CTX_new());
        Bn product(BN_new());
        Ptr<EVP_PKEY> bad;
        if (kind == CompositeFirstPrime) {
            if (!BN_mul(product.get(), primes[0].get(), primes[1].get(), ctx.get()))
                return false;
            bad = twoPrimeKey(n.get(), e.get(), product.get(), primes[2].get());
        } else if (kind == CompositeSecondPrime) {
            if (!BN_mul(product.get(), primes[1].get(), primes[2].get(), ctx.get()))
                return false;
            bad = twoPrimeKey(n.get(), e.get(), primes[0].get(), product.get());
        } else if (kind == SomeMessages) {
            bad = someMessagesKey(n.get(), e.get(), primes);
        } else {
            const Bn p = part(sound.get(), OSSL_PKEY_PARAM_RSA_FACTOR1);
            const Bn qinv = part(sound.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1);
            if (!p || !qinv || !BN_add(product.get(), qinv.get(), p.get()))
                return false;
            bad = twoPrimeKey(n.get(), e.get(), primes[0].get(), primes[1].get(), product.get());
        }
        if (bad)
            return writeKey(bad.get(), keyPath);
    }
    return false;
}

// Every kind, with where the signing road catches it: at the "preparation", by the
// "signature", or nowhere for the sound key.
inline void addKindRows()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("caught");
    QTest::newRow("sound") << int(Sound) << "";
    QTest::newRow("three primes as p = p1·p2, q = p3") << int(CompositeFirstPrime) << "signature";
    QTest::newRow("three primes as p = p1, q = p2·p3") << int(CompositeSecondPrime) << "signature";
    QTest::newRow("coefficient left unreduced") << int(UnreducedCoefficient) << "preparation";
}

// An RSA key whose signatures are right for some messages only, and sound keys of every kind
// beside it: the "kind" of the sound key to make, and whether it is the RSA key instead.
inline void addSomeMessagesRows()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("someMessages");
    QTest::newRow("rsa, right for some messages only") << "rsa" << true;
    QTest::newRow("rsa") << "rsa" << false;
    QTest::newRow("ec") << "ec" << false;
    QTest::newRow("gost") << "gost" << false;
}

} // namespace BadRsaKey
