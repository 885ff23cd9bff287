/* A header under sys whose whole content is the token s. */
s
