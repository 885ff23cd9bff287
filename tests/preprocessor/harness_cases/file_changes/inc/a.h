/* A header under inc whose whole content is the token a. */
a
