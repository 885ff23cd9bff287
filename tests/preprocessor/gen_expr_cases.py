#!/usr/bin/env python3
"""Random #if expressions with their values under C's rules for 64-bit
intmax_t: usual conversions to unsigned, truncating division, shifts,
short-circuit evaluation and ?: with the usual conversions.

Usage: gen_expr_cases.py SEED COUNT

One case per line, tab-separated: the expression, its value as 64 bits
(decimal), 1 when it is unsigned, 1 when an evaluated operation
overflowed, 1 when an evaluated division had a zero divisor, and 1 when
the expression is clean: no overflow, no division by zero and no shift
count outside 0..63 anywhere, evaluated or not, so that any conforming
preprocessor agrees on it.
"""

import random
import sys

BITS = 64
MOD = 1 << BITS
SIGN = 1 << (BITS - 1)


def signed(v):
    return v - MOD if v & SIGN else v


def fits(x):
    return -SIGN <= x < SIGN


class Result:
    def __init__(self):
        self.overflow = False
        self.divzero = False
        self.clean = True


# Printing precedence: higher binds tighter.
PREC = {
    ',': 1, '?': 2, '||': 5, '&&': 6, '|': 7, '^': 8, '&': 9,
    '==': 11, '!=': 11, '<': 12, '>': 12, '<=': 12, '>=': 12,
    '<<': 13, '>>': 13, '+': 14, '-': 14, '*': 15, '/': 15, '%': 15,
}
BINARY = [op for op in PREC if op != '?']
UNARY = ['-', '+', '~', '!']
ATOM, UNARY_PREC = 17, 16


def leaf(rng):
    """A constant: its spelling, bits and signedness."""
    k = rng.random()
    if k < 0.55:
        v = rng.randrange(0, 11)
        return str(v), v, False
    if k < 0.62:
        v = rng.randrange(0, 70)
        return str(v) + 'u', v, True
    if k < 0.72:
        v = rng.randrange(0, MOD)
        # A hexadecimal constant too large to be signed is unsigned.
        return hex(v), v, bool(v & SIGN)
    if k < 0.77:
        v = rng.randrange(0, MOD)
        return hex(v) + 'U', v, True
    if k < 0.83:
        v = rng.choice([SIGN - 1, SIGN - 2, 1 << 32, (1 << 32) - 1, 1 << 62])
        return str(v), v, False
    if k < 0.88:
        c = rng.choice([("'a'", 97), ("'\\0'", 0), ("'\\377'", MOD - 1),
                        ("'\\x7f'", 127)])
        return c[0], c[1], False
    if k < 0.92:
        return 'undefined_name', 0, False
    v = rng.randrange(64, 200)
    return str(v), v, False


class Node:
    pass


def gen(rng, depth):
    n = Node()
    if depth == 0 or rng.random() < 0.25:
        n.kind = 'leaf'
        n.text, n.bits, n.unsigned = leaf(rng)
        return n
    k = rng.random()
    if k < 0.2:
        n.kind = 'unary'
        n.op = rng.choice(UNARY)
        n.a = gen(rng, depth - 1)
    elif k < 0.32:
        n.kind = 'cond'
        n.a, n.b, n.c = (gen(rng, depth - 1) for _ in range(3))
    else:
        n.kind = 'binary'
        n.op = rng.choice(BINARY)
        n.a = gen(rng, depth - 1)
        n.b = gen(rng, depth - 1)
    return n


def prec(n):
    if n.kind == 'leaf':
        return ATOM
    if n.kind == 'unary':
        return UNARY_PREC
    if n.kind == 'cond':
        return PREC['?']
    return PREC[n.op]


def show(n, rng):
    """The expression with the parentheses C's grammar needs, and now and
    then a few it does not."""
    if n.kind == 'leaf':
        return n.text

    def wrap(child, need):
        text = show(child, rng)
        if need or rng.random() < 0.08:
            return '( ' + text + ' )'
        return text

    if n.kind == 'unary':
        return n.op + ' ' + wrap(n.a, prec(n.a) < UNARY_PREC)
    if n.kind == 'cond':
        # The condition is a logical-or expression; a comma in the middle
        # ends the "?".
        return (wrap(n.a, prec(n.a) <= PREC['?']) + ' ? ' +
                wrap(n.b, prec(n.b) == PREC[',']) + ' : ' +
                wrap(n.c, prec(n.c) < PREC['?']))
    p = PREC[n.op]
    return (wrap(n.a, prec(n.a) < p) + ' ' + n.op + ' ' +
            wrap(n.b, prec(n.b) <= p))


def evaluate(n, live, res):
    """(bits, unsigned) of N; LIVE says whether it is evaluated."""
    if n.kind == 'leaf':
        return n.bits, n.unsigned

    def overflow():
        res.clean = False
        if live:
            res.overflow = True

    if n.kind == 'unary':
        a, ua = evaluate(n.a, live, res)
        if n.op == '-':
            if not ua and a == SIGN:
                overflow()
            return (-a) % MOD, ua
        if n.op == '+':
            return a, ua
        if n.op == '~':
            return (~a) % MOD, ua
        return int(a == 0), False

    if n.kind == 'cond':
        c, _ = evaluate(n.a, live, res)
        b, ub = evaluate(n.b, live and c != 0, res)
        d, ud = evaluate(n.c, live and c == 0, res)
        return (b if c != 0 else d), ub or ud

    op = n.op
    a, ua = evaluate(n.a, live, res)
    if op == '&&':
        b, _ = evaluate(n.b, live and a != 0, res)
        return int(a != 0 and b != 0), False
    if op == '||':
        b, _ = evaluate(n.b, live and a == 0, res)
        return int(a != 0 or b != 0), False
    b, ub = evaluate(n.b, live, res)
    if op == ',':
        return b, ub
    u = ua or ub
    sa, sb = (a, b) if u else (signed(a), signed(b))

    if op in ('+', '-', '*'):
        exact = {'+': sa + sb, '-': sa - sb, '*': sa * sb}[op]
        if not u and not fits(exact):
            overflow()
        return exact % MOD, u
    if op in ('/', '%'):
        if b == 0:
            res.clean = False
            if live:
                res.divzero = True
            return a, u
        q = abs(sa) // abs(sb)
        if (sa < 0) != (sb < 0):
            q = -q
        if op == '/':
            if not u and not fits(q):
                overflow()
            return q % MOD, u
        return (sa - q * sb) % MOD, u
    if op in ('<<', '>>'):
        left = op == '<<'
        count = b
        if not ub and signed(b) < 0:
            left = not left
            count = -signed(b)
        sa = a if ua else signed(a)
        if count >= BITS or op != ('<<' if left else '>>') or (left and sa < 0):
            res.clean = False
        if left:
            if count >= BITS:
                if not ua and a != 0:
                    overflow()
                return 0, ua
            exact = sa << count
            if not ua and not fits(exact):
                overflow()
            return exact % MOD, ua
        if count >= BITS:
            return (MOD - 1 if sa < 0 else 0), ua
        return (sa >> count) % MOD, ua
    if op in ('==', '!='):
        return int((a == b) == (op == '==')), False
    if op in ('<', '>', '<=', '>='):
        r = {'<': sa < sb, '>': sa > sb, '<=': sa <= sb, '>=': sa >= sb}[op]
        return int(r), False
    r = {'&': a & b, '|': a | b, '^': a ^ b}[op]
    return r, u


def main():
    seed, count = int(sys.argv[1]), int(sys.argv[2])
    rng = random.Random(seed)
    for _ in range(count):
        tree = gen(rng, rng.randrange(1, 6))
        res = Result()
        bits, unsigned = evaluate(tree, True, res)
        print('\t'.join([show(tree, rng), str(bits), str(int(unsigned)),
                         str(int(res.overflow)), str(int(res.divzero)),
                         str(int(res.clean))]))


if __name__ == '__main__':
    main()
