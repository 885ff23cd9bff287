/* Marks itself include-once through _Pragma, then emits one token, in_once. */
_Pragma("once") in_once
